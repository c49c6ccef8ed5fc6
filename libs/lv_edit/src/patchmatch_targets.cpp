/*
 * Counts the targets of each canvas row into running offsets, then uses those offsets to cut a
 * match field into spans of whole rows, one per band.
 */
#include "patchmatch.hpp"

namespace lv_edit::patchmatch {

Targets::Targets(const Geom& geom) : geom_(geom) {
  const std::uint32_t height = geom.canvas_height();
  offsets_.reserve(std::size_t{height} + 1);
  offsets_.push_back(0);
  for (std::uint32_t y = 0; y < height; ++y)
    offsets_.push_back(offsets_.back() + (beside_source(y) ? geom.left + geom.right : geom.canvas_width()));
}

std::vector<Targets::Band> Targets::bands(std::span<Match> field, std::uint32_t rows_per_band) const {
  const std::uint32_t height = geom_.canvas_height();
  std::vector<Band> out;
  // `rows_per_band` must be at least 1, or `first` never advances. Height 10 with 4 rows gives [0,
  // 4), [4, 8) and [8, 10).
  for (std::uint32_t first = 0; first < height; first += rows_per_band) {
    const std::uint32_t end = height - first < rows_per_band ? height : first + rows_per_band;
    out.push_back({first, end, field.subspan(offsets_[first], offsets_[end] - offsets_[first])});
  }
  return out;
}

}  // namespace lv_edit::patchmatch
