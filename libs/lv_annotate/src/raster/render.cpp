#include "lv_annotate/render.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "canvas.hpp"
#include "draw/draw.hpp"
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

// A screenshot is opaque almost everywhere, a layer of annotations transparent: neither needs arithmetic.
void premultiply_in_place(std::span<std::uint8_t> rgba) {
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    std::uint8_t* p = &rgba[i];
    const std::uint8_t a = p[3];
    if (a == 255) continue;
    if (a == 0) {
      clear_colour(p);
      continue;
    }
    for (int c = 0; c < 3; ++c) p[c] = premultiply(p[c], a);
  }
}

void unpremultiply_in_place(std::span<std::uint8_t> rgba) {
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    std::uint8_t* p = &rgba[i];
    const std::uint8_t a = p[3];
    if (a == 255) continue;
    if (a == 0) {
      clear_colour(p);
      continue;
    }
    const double scale = a / 255.0;
    for (int c = 0; c < 3; ++c) {
      const double straight = p[c] / scale + 0.5;
      p[c] = static_cast<std::uint8_t>(std::clamp(straight, 0.0, 255.0));
    }
  }
}

void record(RenderReport& report, const std::string& id, const DrawOutcome& outcome) {
  if (std::holds_alternative<Drawn>(outcome)) {
    report.drawn += 1;
  } else if (const auto* skipped = std::get_if<Skipped>(&outcome)) {
    report.warnings.push_back(fmt::format("{}: skipped ({})", id, skipped->reason));
  }
}

void draw_one(Canvas& canvas, const Annotation& annotation, const text::FontSet& fonts, RenderReport& report,
              bool& font_warned) {
  record(report, annotation.id(), draw(canvas, annotation, fonts, report.warnings, font_warned));
  if (canvas.shadow_skipped) {
    canvas.shadow_skipped = false;
    report.warnings.push_back(fmt::format("{}: shadow skipped (too large)", annotation.id()));
  }
  if (canvas.layer_skipped) {
    canvas.layer_skipped = false;
    report.warnings.push_back(
        fmt::format("{}: translucency layer skipped (too large), drawn directly", annotation.id()));
  }
}

template <class Kind>
const Kind* as(const Annotation& a) {
  return std::get_if<Kind>(&a.kind);
}

// Pictures first, redactions over them (the mosaics and erasures, then the solid ones, then their
// check), everything else on top.
RenderReport paint_all(Canvas& canvas, std::span<const Annotation> annotations, const text::FontSet& fonts) {
  RenderReport report;
  bool font_warned = false;
  for (const Annotation& a : annotations) {
    if (as<Annotation::Image>(a)) draw_one(canvas, a, fonts, report, font_warned);
  }
  std::vector<PixelBox> solid_boxes;
  for (const bool solid_pass : {false, true}) {
    for (const Annotation& a : annotations) {
      const auto* redaction = as<Annotation::Redaction>(a);
      if (!redaction || (redaction->method == model::RedactionMethod::solid) != solid_pass) continue;
      record(report, redaction->id, apply_redaction(canvas.pixmap, *redaction, report, solid_boxes));
    }
  }
  verify_solid(canvas.pixmap, solid_boxes, report);
  for (const Annotation& a : annotations) {
    if (!as<Annotation::Image>(a) && !as<Annotation::Redaction>(a))
      draw_one(canvas, a, fonts, report, font_warned);
  }
  return report;
}

// Premultiplies the picture, paints it and makes it straight again. When painting throws, the picture
// keeps its size but not its content.
RenderReport paint_straight(Pixmap& picture, std::span<const Annotation> annotations,
                            const text::FontSet& fonts) {
  premultiply_in_place(picture.data);
  Canvas canvas(std::move(picture));
  RenderReport report;
  try {
    report = paint_all(canvas, annotations, fonts);
  } catch (...) {
    picture = std::move(canvas.pixmap);
    throw;
  }
  picture = std::move(canvas.pixmap);
  unpremultiply_in_place(picture.data);
  return report;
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
    RenderReport report = paint_straight(copy, annotations, fonts);
    std::copy(copy.data.begin(), copy.data.end(), rgba.begin());
    return report;
  });
}

std::expected<RenderReport, AnnotateError> render_in_place(std::uint32_t width, std::uint32_t height,
                                                           std::vector<std::uint8_t>& rgba,
                                                           std::span<const Annotation> annotations,
                                                           const text::FontSet& fonts) {
  return checked(width, height, rgba.size(), annotations, [&] {
    Pixmap picture{width, height, std::move(rgba)};
    struct GiveBack {
      Pixmap& from;
      std::vector<std::uint8_t>& to;
      ~GiveBack() { to = std::move(from.data); }
    } give_back{picture, rgba};
    return paint_straight(picture, annotations, fonts);
  });
}

}  // namespace lv_annotate::raster
