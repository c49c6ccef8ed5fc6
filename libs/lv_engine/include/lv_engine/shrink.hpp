#pragma once
// The two ways a picture is made smaller: for thumbnails, and for the samples that size estimates encode.

#include <cstdint>

#include "lv_engine/raster.hpp"

namespace lv_engine::encode {

// Opaque pictures: integer area averaging, each source pixel counted in exactly one target pixel.
Raster reduce_by_area(const Raster& picture, std::uint32_t width, std::uint32_t height);

// Pictures with alpha: premultiplied, resampled with a triangle filter widened to the reduction (so
// every source pixel counts), then straight again. Premultiplying keeps the colour of transparent
// pixels from bleeding into their visible neighbours. Taken by value: the source is premultiplied in
// place, so a caller done with its picture moves it in instead of paying for a full-size copy.
Raster resize_with_alpha(Raster picture, std::uint32_t width, std::uint32_t height);

}  // namespace lv_engine::encode
