#pragma once
// The patch-matching engine behind the content-aware canvas extension. At one level of the extension's
// pyramid it works on a canvas whose middle holds a known source picture; every canvas pixel outside the
// source is a target. Each target keeps a match: the centre of the source patch that best resembles the
// patch around the target. Matches start random (or doubled from the level below), improve by
// propagation and random search, and the targets are rebuilt by voting. Every step is fixed down to its
// random draws and rounding, so one input always gives one picture, whatever the number of threads.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "lv_edit/context.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::patchmatch {

// A source of w × h pixels with margins around it; the canvas is (left + w + right) × (top + h + bottom).
struct Geom {
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t right = 0;
  std::uint32_t bottom = 0;

  std::uint32_t canvas_width() const { return left + w + right; }
  std::uint32_t canvas_height() const { return top + h + bottom; }
  friend bool operator==(const Geom&, const Geom&) = default;
};

// A source pixel, the centre of a patch. Left uninitialised by default, see MatchField.
struct Match {
  std::int32_t x;
  std::int32_t y;
  friend bool operator==(const Match&, const Match&) = default;
};

// Gives new elements no value. A large match field is then first written, and its pages first touched,
// by the parallel bands that fill it; zeroing it beforehand would fault in every page on one thread,
// which on a virtual machine is a noticeable part of the whole extension.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// One match per target, in target order.
using MatchField = std::vector<Match, UninitialisedAllocator<Match>>;

// The targets of one level, numbered row by row; in a row beside the source, the columns left of it come
// before those right of it.
class Targets {
 public:
  explicit Targets(const Geom& geom);

  // The targets of rows [first, end) and their part of a match field.
  struct Band {
    std::uint32_t first;
    std::uint32_t end;
    std::span<Match> matches;
  };

  const Geom& geom() const { return geom_; }
  std::size_t count() const { return offsets_.back(); }
  // The index of row y's first target; row_start(ch) is the count.
  std::size_t row_start(std::uint32_t y) const { return offsets_[y]; }
  std::size_t row_count(std::uint32_t y) const { return offsets_[y + 1] - offsets_[y]; }
  bool beside_source(std::uint32_t y) const { return y >= geom_.top && y < geom_.top + geom_.h; }
  // Whether (x, y), which may lie anywhere, is a canvas pixel outside the source.
  bool is_target(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= geom_.canvas_width() || y >= geom_.canvas_height()) return false;
    return !(beside_source(static_cast<std::uint32_t>(y)) && x >= geom_.left &&
             x < std::int64_t{geom_.left} + geom_.w);
  }
  // The index of the target (x, y).
  std::size_t index(std::uint32_t x, std::uint32_t y) const {
    const bool right_of_source = beside_source(y) && x >= geom_.left + geom_.w;
    return offsets_[y] + (right_of_source ? x - geom_.w : x);
  }
  // The canvas column of the target at `position` in row y's target order.
  std::uint32_t column(std::uint32_t y, std::size_t position) const {
    const bool right_of_source = beside_source(y) && position >= geom_.left;
    return static_cast<std::uint32_t>(right_of_source ? position + geom_.w : position);
  }
  // The field cut into bands of `rows_per_band` rows, in row order; the last may be shorter.
  std::vector<Band> bands(std::span<Match> field, std::uint32_t rows_per_band) const;

 private:
  Geom geom_;
  std::vector<std::size_t> offsets_;  // ch + 1 entries
};

// What a search pass and a vote work on besides the canvas: the level's targets, its source picture (w × h,
// in premultiplied form for translucent pictures) and the patch radius, 0 to 3, with 2r + 1 ≤ min(w, h).
struct Level {
  const Targets& targets;
  const RgbaRaster& source;
  std::uint32_t radius;
};

// The rows per band of a search pass or a vote: about 16,384 canvas pixels, 2 rows at least, 64 at most.
inline std::uint32_t pass_band_rows(std::uint32_t canvas_width) {
  const std::uint32_t rows = canvas_width == 0 ? 64 : 16384 / canvas_width;
  return rows < 2 ? 2 : rows > 64 ? 64 : rows;
}

// One random valid match per target, from one generator.
MatchField random_matches(const Targets& targets, std::uint32_t radius, std::uint32_t level_index);

// The matches of the next smaller level doubled onto this one; a target whose halved position falls on
// the smaller level's source gets a random match.
MatchField upsample_matches(const MatchField& smaller, const Targets& smaller_targets, const Targets& targets,
                            std::uint32_t radius, std::uint32_t level_index);

// One propagation and random-search pass over every target, forward on even pass numbers and backward on
// odd ones. Reads the canvas (cw × ch), writes the field, and ticks `progress` with `stage` once per band,
// counting the band's targets.
std::expected<void, EditError> search_pass(const Level& level, const RgbaRaster& canvas, MatchField& field,
                                           std::uint32_t pass, std::uint32_t level_index,
                                           std::uint32_t search_radius, std::string_view stage,
                                           BandProgress& progress);

// Rebuilds every target pixel of the canvas as the rounded mean of the source pixels that the matches of
// the targets within `vote_radius` (at most the patch radius) put on it. Reads the cancel flag before
// each band and reports no progress.
std::expected<void, EditError> vote(const Level& level, const MatchField& field, RgbaRaster& canvas,
                                    std::uint32_t vote_radius, const EditContext& context);

}  // namespace lv_edit::patchmatch
