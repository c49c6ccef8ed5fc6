#pragma once
// The encoder of each export kind. Each takes a picture whose pixel count is already checked and
// returns the whole file, or the codec's failure as an engine error.

#include <cstdint>
#include <expected>
#include <vector>

#include "lv_engine/error.hpp"
#include "lv_engine/raster.hpp"

namespace lv_engine::encode {

using Written = std::expected<std::vector<std::uint8_t>, EngineError>;

Written write_png_rgba(const Raster& picture);           // fast compression
Written write_jpeg(const Raster& picture, int quality);  // over white, quality 1 to 100
Written write_webp_lossless(const Raster& picture);      // every pixel kept, even under alpha 0
Written write_webp_lossy(const Raster& picture, int quality);
Written write_tiff(const Raster& picture);  // uncompressed RGBA
Written write_bmp(const Raster& picture);   // 24-bit over white
// Indexed; a quantised palette learns from every `quantiser_sampling`-th pixel (1 to 30).
Written write_png_palette(const Raster& picture, int quantiser_sampling);

}  // namespace lv_engine::encode
