#pragma once
// Flattening layers into one picture, and the small preview stored beside it. Both work on the
// sRGB-encoded values as stored (not linear light) and premultiply internally.

#include <cstdint>
#include <span>

#include "lv_engine/raster.hpp"
#include "lv_ora/document.hpp"

namespace lv_ora {

// The layers, in list order, composited into a width x height picture showing the canvas window whose
// top-left corner is (origin_x, origin_y): canvas pixel (origin_x + c, origin_y + r) lands at (c, r).
lv_engine::Raster composite_layers(std::uint32_t width, std::uint32_t height, std::span<const Layer> layers,
                                   std::int64_t origin_x, std::int64_t origin_y);

// The whole canvas of the document.
lv_engine::Raster composite(const Document& document);

// A copy that fits within 256 x 256, reduced by area averaging; a smaller picture is never enlarged.
lv_engine::Raster thumbnail(const lv_engine::Raster& picture);

}  // namespace lv_ora
