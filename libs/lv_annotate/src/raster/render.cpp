#include "lv_annotate/render.hpp"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <optional>

#include "canvas.hpp"
#include "draw/draw.hpp"
#include "glyphs.hpp"
#include "redaction/redaction.hpp"

namespace lv_annotate::raster {
namespace {

using model::Annotation;

// Buffers this large cannot be described in bytes by a 64-bit count.
constexpr std::uint64_t kPixelCountLimit = std::uint64_t{1} << 62;
// A row of 2^31 bytes or more is beyond the rasteriser's row stride; so is a height beyond its row index.
constexpr std::uint32_t kWidthLimit = std::uint32_t{1} << 29;
constexpr std::uint32_t kHeightLimit = INT_MAX;

// Alpha 0 carries no colour.
void clear_colour(std::uint8_t* p) {
  if (p[0] != 0 || p[1] != 0 || p[2] != 0) p[0] = p[1] = p[2] = 0;
}

// Whether the four pixels from `p` on are all opaque.
bool four_opaque(const std::uint8_t* p) {
  std::uint64_t first, second;
  std::memcpy(&first, p, 8);
  std::memcpy(&second, p + 8, 8);
  constexpr std::uint64_t kAlphas = 0xff000000ff000000;
  return (first & second & kAlphas) == kAlphas;
}

// Calls `change` on every pixel that is not opaque. A screenshot is opaque almost everywhere and needs
// no arithmetic: it is passed over four pixels at a time.
template <class Change>
void each_translucent(std::span<std::uint8_t> rgba, const Change& change) {
  std::size_t i = 0;
  for (; i + 16 <= rgba.size(); i += 16) {
    if (four_opaque(&rgba[i])) continue;
    for (std::size_t k = i; k < i + 16; k += 4) {
      if (rgba[k + 3] != 255) change(&rgba[k]);
    }
  }
  for (; i < rgba.size(); i += 4) {
    if (rgba[i + 3] != 255) change(&rgba[i]);
  }
}

void premultiply_in_place(std::span<std::uint8_t> rgba) {
  each_translucent(rgba, [](std::uint8_t* p) {
    const std::uint8_t a = p[3];
    if (a == 0) {
      clear_colour(p);
      return;
    }
    for (int c = 0; c < 3; ++c) p[c] = premultiply(p[c], a);
  });
}

void unpremultiply_in_place(std::span<std::uint8_t> rgba) {
  each_translucent(rgba, [](std::uint8_t* p) {
    const std::uint8_t a = p[3];
    if (a == 0) {
      clear_colour(p);
      return;
    }
    const double scale = a / 255.0;
    for (int c = 0; c < 3; ++c) {
      const double straight = p[c] / scale + 0.5;
      p[c] = static_cast<std::uint8_t>(std::clamp(straight, 0.0, 255.0));
    }
  });
}

void record(RenderReport& report, const std::string& id, const DrawOutcome& outcome) {
  if (std::holds_alternative<Drawn>(outcome)) {
    report.drawn += 1;
  } else if (const auto* skipped = std::get_if<Skipped>(&outcome)) {
    report.warnings.push_back(fmt::format("{}: skipped ({})", id, skipped->reason));
  }
}

template <class Kind>
const Kind* as(const Annotation& a) {
  return std::get_if<Kind>(&a.kind);
}

// Rows are laid down in bands of this many, each band on whichever core is free.
constexpr std::uint32_t kBandRows = 64;
// Marks drawn but not yet laid down are laid down once they hold this much memory.
constexpr std::size_t kPendingBytes = std::size_t{64} << 20;
// Marks drawn before their turn to be laid down has come stop being drawn past this much memory.
constexpr std::size_t kAheadBytes = std::size_t{128} << 20;

template <class Work>
void for_each_band(std::uint32_t height, const Work& work) {
  tbb::parallel_for(
      tbb::blocked_range<std::uint32_t>(0, height, kBandRows),
      [&](const tbb::blocked_range<std::uint32_t>& band) {
        work(RowSpan{band.begin(), band.end()});
      },
      tbb::simple_partitioner{});
}

std::span<std::uint8_t> rows_of(Pixmap& picture, RowSpan rows) {
  const std::size_t row_bytes = std::size_t{picture.width} * 4;
  return std::span(picture.data).subspan(rows.first * row_bytes, (rows.end - rows.first) * row_bytes);
}

// The picture is painted premultiplied, each row premultiplied when something first lays paint on it:
// rows that no picture or redaction reaches are premultiplied as they are finished, while they are in
// the cache for the rest of their painting, instead of in a pass over the whole picture beforehand.
class PremultipliedRows {
 public:
  explicit PremultipliedRows(Pixmap& picture) : picture_(picture), done_(picture.height, 0) {}

  // Premultiplies those of `rows` not premultiplied yet. Two threads may not be given the same row at once.
  void make(RowSpan rows) {
    rows = rows.within({0, picture_.height});
    for (std::uint32_t y = rows.first; y < rows.end; ++y) {
      if (done_[y] != 0) continue;
      premultiply_in_place(rows_of(picture_, {y, y + 1}));
      done_[y] = 1;
    }
  }

 private:
  Pixmap& picture_;
  std::vector<std::uint8_t> done_;  // a byte per row, not a bit: threads set rows side by side
};

// Both redaction passes in list order, each redaction's outcome recorded as it is placed, then the
// check of the solid ones. Only the rows they reach are premultiplied first.
void redact(Pixmap& picture, PremultipliedRows& premultiplied, std::span<const Annotation> annotations,
            RenderReport& report) {
  std::vector<PlacedRedaction> placed;
  std::vector<PixelBox> solid_boxes;
  for (const bool solid_pass : {false, true}) {
    for (const Annotation& a : annotations) {
      const auto* redaction = as<Annotation::Redaction>(a);
      if (!redaction || (redaction->method == model::RedactionMethod::solid) != solid_pass) continue;
      auto place = place_redaction(picture.width, picture.height, *redaction, report);
      if (const auto* outcome = std::get_if<DrawOutcome>(&place)) {
        record(report, redaction->id, *outcome);
        continue;
      }
      placed.push_back(std::get<PlacedRedaction>(place));
      if (solid_pass) solid_boxes.push_back(placed.back().box);
      record(report, redaction->id, Drawn{});
    }
  }
  std::vector<std::uint8_t> reached(picture.height, 0);
  for (const PlacedRedaction& redaction : placed) {
    const PixelBox box = reach(redaction, picture.width, picture.height);
    std::fill(reached.begin() + box.y0, reached.begin() + box.y1, 1);
  }
  for_each_band(picture.height, [&](RowSpan band) {
    for (std::uint32_t y = band.first; y < band.end; ++y)
      if (reached[y] != 0) premultiplied.make({y, y + 1});
  });
  carry_out_all(picture, placed);
  verify_solid(picture, solid_boxes, report);
}

// How many annotations are drawn at once.
std::size_t in_flight() { return static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()) + 2; }

// One annotation drawn apart from the picture: its marks and what the report is to say of it.
struct Prepared {
  Marks marks;
  DrawOutcome outcome;
  std::vector<std::string> warnings;  // those drawing gave, in order
  bool shadow_skipped = false;
  bool layer_skipped = false;
};

Prepared prepare(const Annotation& annotation, std::uint32_t width, std::uint32_t height,
                 const text::FontSet& fonts) {
  Canvas canvas(width, height);
  Prepared prepared;
  bool font_warned = false;
  prepared.outcome = draw(canvas, annotation, fonts, prepared.warnings, font_warned);
  prepared.marks = std::move(canvas.marks);
  prepared.shadow_skipped = canvas.shadow_skipped;
  prepared.layer_skipped = canvas.layer_skipped;
  return prepared;
}

// What the report says of one annotation, in the order a single canvas would have said it; the
// missing-font warning only once per call.
void report_on(RenderReport& report, const Annotation& annotation, Prepared& prepared, bool& font_warned) {
  for (std::string& warning : prepared.warnings) {
    if (warning == kNoFontWarning) {
      if (font_warned) continue;
      font_warned = true;
    }
    report.warnings.push_back(std::move(warning));
  }
  record(report, annotation.id(), prepared.outcome);
  if (prepared.shadow_skipped) {
    report.warnings.push_back(fmt::format("{}: shadow skipped (too large)", annotation.id()));
  }
  if (prepared.layer_skipped) {
    report.warnings.push_back(
        fmt::format("{}: translucency layer skipped (too large), drawn directly", annotation.id()));
  }
}

using BandWork = std::function<void(RowSpan)>;
// Given the report and the last step of painting, runs that step over every row.
using Ending = std::function<void(const RenderReport&, const BandWork&)>;

// The last step over every band, several at once, while each band's rows are in the cache.
Ending over_every_band(std::uint32_t height) {
  return [height](const RenderReport&, const BandWork& last) { for_each_band(height, last); };
}

// Marks waiting to be laid down on the picture, in the order they were drawn.
class Pending {
 public:
  Pending(Pixmap& picture, PremultipliedRows& premultiplied)
      : picture_(picture), premultiplied_(premultiplied) {}

  void add(Marks marks) {
    if (marks.empty()) return;
    const RowSpan rows = marks.rows(picture_.height);
    if (!rows.empty()) reached_ = {std::min(reached_.first, rows.first), std::max(reached_.end, rows.end)};
    bytes_ += marks.bytes();
    waiting_.push_back(std::move(marks));
    if (bytes_ >= kPendingBytes) lay_down();
  }

  // Lays down every mark waiting.
  void lay_down() {
    if (waiting_.empty()) return;
    for_each_band(picture_.height, [&](RowSpan band) { lay_down_on(band); });
    clear();
  }

  // Lays down every mark waiting on `rows` alone; `clear` once every row has had them.
  void lay_down_on(RowSpan rows) const {
    const RowSpan painted = rows.within(reached_);
    if (painted.empty()) return;
    premultiplied_.make(painted);
    for (const Marks& marks : waiting_) marks.lay_down(picture_, painted);
  }

  void clear() {
    waiting_.clear();
    bytes_ = 0;
    reached_ = kNothing;
  }

 private:
  static constexpr RowSpan kNothing{UINT32_MAX, 0};

  Pixmap& picture_;
  PremultipliedRows& premultiplied_;
  std::vector<Marks> waiting_;
  std::size_t bytes_ = 0;
  RowSpan reached_ = kNothing;  // the rows the waiting marks may change
};

// Slots for annotations drawn apart from the picture, in list order; empty until drawn.
using Slots = std::vector<std::optional<Prepared>>;

// Draws the annotations not yet in their slots, several at once, and lays down the marks of all of them
// in order, telling the report of each as it goes; then `ending` runs the last marks' laying down,
// followed by `finish`, over every row (by default, all at once as each arrives). Besides those
// drawn ahead, only the annotations on their way hold marks that are not yet laid down, and one mark
// may be large (a layer of 16 million pixels, a pasted picture of far more): one per core and two spare
// keep the cores busy past a slow one in front without letting such marks pile up.
void paint_in_order(std::span<const Annotation* const> list, Slots& slots, Pixmap& picture,
                    PremultipliedRows& premultiplied, const text::FontSet& fonts, RenderReport& report,
                    bool& font_warned, const BandWork& finish = {}, const Ending& ending = {}) {
  Pending pending(picture, premultiplied);
  std::size_t next = 0;
  tbb::parallel_pipeline(
      in_flight(),
      tbb::make_filter<void, std::size_t>(tbb::filter_mode::serial_in_order,
                                          [&](tbb::flow_control& control) -> std::size_t {
                                            if (next < list.size()) return next++;
                                            control.stop();
                                            return 0;
                                          }) &
          tbb::make_filter<std::size_t, std::size_t>(tbb::filter_mode::parallel,
                                                     [&](std::size_t i) {
                                                       if (!slots[i])
                                                         slots[i] = prepare(*list[i], picture.width,
                                                                            picture.height, fonts);
                                                       return i;
                                                     }) &
          tbb::make_filter<std::size_t, void>(tbb::filter_mode::serial_in_order, [&](std::size_t i) {
            Prepared prepared = std::move(*slots[i]);
            slots[i].reset();
            report_on(report, *list[i], prepared, font_warned);
            pending.add(std::move(prepared.marks));
          }));
  if (!ending) {
    pending.lay_down();
    return;
  }
  ending(report, [&](RowSpan rows) {
    premultiplied.make(rows);
    pending.lay_down_on(rows);
    finish(rows);
  });
  pending.clear();
}

// Draws the annotations into their slots in list order, several at once, until `enough` says so or
// the marks drawn hold kAheadBytes. They never read the picture, so this may go on while it changes.
// It runs beside the pictures' own drawing, so it takes half as many at once: together they hold at
// most half as many large marks again as the pictures alone would.
void prepare_ahead(std::span<const Annotation* const> list, Slots& slots, std::uint32_t width,
                   std::uint32_t height, const text::FontSet& fonts, const std::atomic<bool>& enough) {
  std::size_t next = 0;
  std::atomic<std::size_t> held = 0;
  tbb::parallel_pipeline(
      in_flight() / 2,
      tbb::make_filter<void, std::size_t>(tbb::filter_mode::serial_in_order,
                                          [&](tbb::flow_control& control) -> std::size_t {
                                            if (next < list.size() && !enough && held < kAheadBytes)
                                              return next++;
                                            control.stop();
                                            return 0;
                                          }) &
          tbb::make_filter<std::size_t, void>(tbb::filter_mode::parallel, [&](std::size_t i) {
            slots[i] = prepare(*list[i], width, height, fonts);
            held += slots[i]->marks.bytes();
          }));
}

// Pictures, redactions over them (the mosaics and erasures, then the solid ones, then their check),
// everything else on top, each on the premultiplied picture; then `finish` on each band, which must make
// it straight again. Annotations are drawn apart from the picture, several at once, and their marks
// laid down in order. As the rest never read the picture, they are drawn while it is premultiplied
// and the pictures and redactions are laid down. When painting throws, the picture keeps its size but
// not its content.
RenderReport paint(Pixmap& picture, std::span<const Annotation> annotations, const text::FontSet& fonts,
                   const BandWork& finish, const Ending& ending) {
  std::vector<const Annotation*> pictures, rest;
  for (const Annotation& a : annotations) {
    if (as<Annotation::Image>(a)) {
      pictures.push_back(&a);
    } else if (!as<Annotation::Redaction>(a)) {
      rest.push_back(&a);
    }
  }

  RenderReport report;
  bool font_warned = false;
  PremultipliedRows premultiplied(picture);
  Slots rest_slots(rest.size());
  std::atomic<bool> redacted = false;
  tbb::parallel_invoke(
      [&] {
        Slots picture_slots(pictures.size());
        paint_in_order(pictures, picture_slots, picture, premultiplied, fonts, report, font_warned);
        redact(picture, premultiplied, annotations, report);
        redacted = true;
      },
      [&] { prepare_ahead(rest, rest_slots, picture.width, picture.height, fonts, redacted); });
  paint_in_order(rest, rest_slots, picture, premultiplied, fonts, report, font_warned, finish, ending);
  return report;
}

BandWork straighten(Pixmap& picture) {
  return [&picture](RowSpan band) { unpremultiply_in_place(rows_of(picture, band)); };
}

// The checks of both entry points, then `paint` unless the picture is empty.
template <class Paint>
std::expected<RenderReport, AnnotateError> checked(std::uint32_t width, std::uint32_t height,
                                                   std::size_t bytes, std::span<const Annotation> annotations,
                                                   const Paint& paint) {
  if (annotations.size() > kMaxAnnotations) {
    return std::unexpected(
        AnnotateError(AnnotateError::TooManyAnnotations{annotations.size(), kMaxAnnotations}));
  }
  const std::uint64_t pixels = std::uint64_t{width} * height;
  const bool countable = pixels < kPixelCountLimit;
  if (!countable || pixels * 4 != bytes) {
    return std::unexpected(AnnotateError(
        AnnotateError::BufferSizeMismatch{width, height, countable ? pixels * 4 : UINT64_MAX, bytes}));
  }
  if (width == 0 || height == 0) {
    RenderReport report;
    if (!annotations.empty()) report.warnings.emplace_back("empty image: nothing drawn");
    return report;
  }
  const auto cannot_allocate = std::unexpected(AnnotateError(AnnotateError::CanvasAllocation{width, height}));
  if (width >= kWidthLimit || height > kHeightLimit) return cannot_allocate;
  try {
    return paint();
  } catch (const std::bad_alloc&) {
    return cannot_allocate;
  }
}

}  // namespace

std::expected<RenderReport, AnnotateError> render(std::uint32_t width, std::uint32_t height,
                                                  std::span<std::uint8_t> rgba,
                                                  std::span<const Annotation> annotations,
                                                  const text::FontSet& fonts) {
  return checked(width, height, rgba.size(), annotations, [&] {
    // Painted on a copy: the caller's buffer is written only once everything has been painted.
    Pixmap copy{width, height, std::vector<std::uint8_t>(rgba.begin(), rgba.end())};
    RenderReport report = paint(copy, annotations, fonts, straighten(copy), over_every_band(height));
    for_each_band(height, [&](RowSpan band) {
      const std::span<std::uint8_t> done = rows_of(copy, band);
      std::ranges::copy(done, rgba.begin() + (done.data() - copy.data.data()));
    });
    return report;
  });
}

std::expected<RenderReport, AnnotateError> render_in_place(std::uint32_t width, std::uint32_t height,
                                                           std::vector<std::uint8_t>& rgba,
                                                           std::span<const Annotation> annotations,
                                                           const text::FontSet& fonts) {
  return render_in_place(
      width, height, rgba, annotations, fonts,
      [height](const RenderReport&, std::span<const std::uint8_t>, const FinishRows& finish) {
        for_each_band(height, [&](RowSpan band) { finish(band.first, band.end); });
      });
}

std::expected<RenderReport, AnnotateError> render_in_place(std::uint32_t width, std::uint32_t height,
                                                           std::vector<std::uint8_t>& rgba,
                                                           std::span<const Annotation> annotations,
                                                           const text::FontSet& fonts,
                                                           const HandOver& hand_over) {
  return checked(width, height, rgba.size(), annotations, [&] {
    Pixmap picture{width, height, std::move(rgba)};
    struct GiveBack {
      Pixmap& from;
      std::vector<std::uint8_t>& to;
      ~GiveBack() { to = std::move(from.data); }
    } give_back{picture, rgba};
    const Ending ending = [&](const RenderReport& report, const BandWork& last) {
      hand_over(report, picture.data, [&](std::uint32_t first, std::uint32_t end) {
        last(RowSpan{first, end});
      });
    };
    return paint(picture, annotations, fonts, straighten(picture), ending);
  });
}

}  // namespace lv_annotate::raster
