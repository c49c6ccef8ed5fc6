/*
 * Stores the coverage of a shape as runs in one list and their bytes in another, then replays the
 * runs that fall in a chosen band of rows onto a picture. Both the row range and the search before
 * blending rely on the runs having been added in ascending row order. Blending changes neither
 * list, so one shape can be laid down band by band.
 */
#include "coverage.hpp"

#include <algorithm>

#include "agg_glue.hpp"

namespace lv_annotate::raster {

void Coverage::add_run(std::int32_t x, std::int32_t y, std::span<const std::uint8_t> covers) {
  runs_.push_back({x, y, static_cast<std::uint32_t>(covers.size()), false, covers_.size()});
  covers_.insert(covers_.end(), covers.begin(), covers.end());
}

void Coverage::add_solid_run(std::int32_t x, std::int32_t y, std::uint32_t length, std::uint8_t cover) {
  runs_.push_back({x, y, length, true, covers_.size()});
  covers_.push_back(cover);
}

RowSpan Coverage::rows() const {
  if (runs_.empty()) return {0, 0};
  // The end is exclusive: runs on rows 3 to 7 give {3, 8}.
  return {static_cast<std::uint32_t>(runs_.front().y), static_cast<std::uint32_t>(runs_.back().y) + 1};
}

void Coverage::blend(Pixmap& target, model::Color color, RowSpan rows) const {
  const auto first = std::ranges::lower_bound(runs_, static_cast<std::int64_t>(rows.first), std::less<>{},
                                              [](const Run& run) { return std::int64_t{run.y}; });
  if (first == runs_.end()) return;
  agg_glue::Surface surface(target);
  const agg::rgba8 premultiplied = agg_glue::premultiplied(color);
  // The calls AGG's solid scanline renderer makes, span by span.
  for (auto run = first; run != runs_.end() && std::int64_t{run->y} < std::int64_t{rows.end}; ++run) {
    const int length = static_cast<int>(run->length);
    if (run->solid) {
      // blend_hline takes the last x inclusively, hence the - 1: x 10 with length 4 ends at 13.
      surface.base.blend_hline(run->x, run->y, run->x + length - 1, premultiplied, covers_[run->first_cover]);
    } else {
      surface.base.blend_solid_hspan(run->x, run->y, length, premultiplied, covers_.data() + run->first_cover);
    }
  }
}

}  // namespace lv_annotate::raster
