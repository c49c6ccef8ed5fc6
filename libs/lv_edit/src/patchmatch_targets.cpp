#include "patchmatch.hpp"

namespace lv_edit::patchmatch {

Targets::Targets(const Geom& geom) : geom_(geom) {
  const std::uint32_t height = geom.canvas_height();
  offsets_.reserve(std::size_t{height} + 1);
  offsets_.push_back(0);
  for (std::uint32_t y = 0; y < height; ++y)
    offsets_.push_back(offsets_.back() + (beside_source(y) ? geom.left + geom.right : geom.canvas_width()));
}

bool Targets::is_target(std::int64_t x, std::int64_t y) const {
  if (x < 0 || y < 0 || x >= geom_.canvas_width() || y >= geom_.canvas_height()) return false;
  const auto in_source = [](std::int64_t v, std::uint32_t start, std::uint32_t length) {
    return v >= start && v < std::int64_t{start} + length;
  };
  return !(in_source(x, geom_.left, geom_.w) && in_source(y, geom_.top, geom_.h));
}

std::size_t Targets::index(std::uint32_t x, std::uint32_t y) const {
  const bool right_of_source = beside_source(y) && x >= geom_.left + geom_.w;
  return offsets_[y] + (right_of_source ? x - geom_.w : x);
}

std::vector<Targets::Band> Targets::bands(std::span<Match> field, std::uint32_t rows_per_band) const {
  const std::uint32_t height = geom_.canvas_height();
  std::vector<Band> out;
  for (std::uint32_t first = 0; first < height; first += rows_per_band) {
    const std::uint32_t end = height - first < rows_per_band ? height : first + rows_per_band;
    out.push_back({first, end, field.subspan(offsets_[first], offsets_[end] - offsets_[first])});
  }
  return out;
}

}  // namespace lv_edit::patchmatch
