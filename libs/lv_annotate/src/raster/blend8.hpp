#pragma once
// Source-over in the rasteriser's own 8-bit arithmetic, for the loops that draw without it but must give
// its very bytes.

#include <cstdint>

namespace lv_annotate::raster {

// a·b/255 rounded, as the rasteriser's 8-bit blending computes it.
inline std::uint32_t multiply(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = a * b + 128;
  return ((t >> 8) + t) >> 8;
}

// Premultiplied source-over of one channel: `value` under the source alpha `alpha`. The sum wraps as the
// rasteriser's 8-bit channels do.
inline std::uint8_t over(std::uint8_t under, std::uint32_t value, std::uint32_t alpha) {
  return static_cast<std::uint8_t>(under + value - multiply(under, alpha));
}

}  // namespace lv_annotate::raster
