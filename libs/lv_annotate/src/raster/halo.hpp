#pragma once
// The outline ring of a bitmap (an emoji sprite), which shapes get from stroking their path instead.

#include "lv_annotate/geometry.hpp"
#include "pixmap.hpp"

namespace lv_annotate::raster {

// The bitmap's shape grown by about `radius` pixels on every side, in the colour's hue (its alpha is
// left to whoever draws the ring), cut to the bitmap's own size.
Pixmap halo_silhouette(const Pixmap& bitmap, model::Color color, float radius);

}  // namespace lv_annotate::raster
