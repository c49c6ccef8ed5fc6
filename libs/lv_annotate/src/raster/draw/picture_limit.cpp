/*
 * Measures the box as a fill through the canvas transform and turns its pixel area into a limit;
 * without a footprint the area counts as 0, leaving the smaller of the two fixed limits.
 */
#include "picture_limit.hpp"

#include <algorithm>

namespace lv_annotate::raster {

std::uint64_t picture_pixels_allowed(const Canvas& canvas, const Bounds& box) {
  constexpr std::uint64_t kFootprintFactor = 4;
  const Op area = Op::fill(Path::rectangle(box.left, box.top, box.right - box.left, box.bottom - box.top));
  const auto footprint = canvas.bbox({&area, 1}, 0, 0);
  const std::uint64_t shown = footprint ? footprint->area() : 0;
  return std::min(std::max(kMaxLayerPixels, kFootprintFactor * shown), kMaxPicturePixels);
}

}  // namespace lv_annotate::raster
