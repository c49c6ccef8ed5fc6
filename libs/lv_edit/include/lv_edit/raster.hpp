#pragma once
// The pictures every operation takes and gives (8-bit straight RGBA rows from the top, no gap between
// rows: the image store's own form), and three small picture functions the operations share.

#include <cstdint>

#include "lv_engine/raster.hpp"

namespace lv_edit {

using RgbaRaster = lv_engine::Raster;

namespace raster {

// A width × height picture of transparent black. The caller checks the pixel limit first.
RgbaRaster blank(std::uint32_t width, std::uint32_t height);
// A copy whose colour channels are multiplied by alpha: (c × a + 127) div 255.
RgbaRaster premultiplied(const RgbaRaster& picture);
// Whether every pixel has alpha 255; an empty picture is opaque.
bool is_opaque(const RgbaRaster& picture);

}  // namespace raster
}  // namespace lv_edit
