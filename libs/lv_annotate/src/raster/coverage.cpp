#include "coverage.hpp"

#include <algorithm>

#include "agg_glue.hpp"

namespace lv_annotate::raster {

void Coverage::add_run(std::int32_t x, std::int32_t y, std::span<const std::uint8_t> covers) {
  runs_.push_back({x, y, static_cast<std::uint32_t>(covers.size()), covers_.size()});
  covers_.insert(covers_.end(), covers.begin(), covers.end());
}

RowSpan Coverage::rows() const {
  if (runs_.empty()) return {0, 0};
  return {static_cast<std::uint32_t>(runs_.front().y), static_cast<std::uint32_t>(runs_.back().y) + 1};
}

void Coverage::blend(Pixmap& target, model::Color color, RowSpan rows) const {
  const auto first = std::ranges::lower_bound(runs_, static_cast<std::int64_t>(rows.first), std::less<>{},
                                              [](const Run& run) { return std::int64_t{run.y}; });
  if (first == runs_.end()) return;
  agg_glue::Surface surface(target);
  const agg::rgba8 premultiplied = agg_glue::premultiplied(color);
  for (auto run = first; run != runs_.end() && std::int64_t{run->y} < std::int64_t{rows.end}; ++run) {
    surface.base.blend_solid_hspan(run->x, run->y, static_cast<int>(run->length), premultiplied,
                                   covers_.data() + run->first_cover);
  }
}

}  // namespace lv_annotate::raster
