#pragma once
// Small pictures for the edit tests, each pixel telling where it came from.

#include <cstdint>
#include <vector>

#include "lv_edit/raster.hpp"

namespace lv_edit::testing {

// Pixel (x, y) holds (x, y, x + y, 255 - x) mod 256: every pixel of a picture up to 256 wide differs.
inline RgbaRaster numbered(std::uint32_t width, std::uint32_t height) {
  RgbaRaster picture{width, height, {}};
  picture.rgba.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      picture.rgba.insert(picture.rgba.end(),
                          {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                           static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(255 - x)});
    }
  }
  return picture;
}

// The four bytes of pixel (x, y).
inline std::vector<std::uint8_t> pixel(const RgbaRaster& picture, std::uint32_t x, std::uint32_t y) {
  const auto* p = picture.rgba.data() + (std::size_t{y} * picture.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace lv_edit::testing
