#pragma once
// Small pictures for the edit tests, each pixel telling where it came from.

#include <array>
#include <cstdint>
#include <vector>

#include "lv_edit/raster.hpp"

namespace lv_edit::testing {

// The most pixels an edit's result may have, as in the program.
inline constexpr std::uint64_t kLimit = 268'435'456;

using Rgba = std::array<std::uint8_t, 4>;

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

// Every pixel the same four bytes.
inline RgbaRaster solid(std::uint32_t width, std::uint32_t height, Rgba rgba) {
  RgbaRaster picture{width, height, {}};
  picture.rgba.reserve(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i)
    picture.rgba.insert(picture.rgba.end(), rgba.begin(), rgba.end());
  return picture;
}

// Opaque red on the left half, and on the right half pixels that are fully transparent yet carry green:
// a resampler that filters straight colour lets the hidden green show at the seam.
inline RgbaRaster red_beside_hidden_green(std::uint32_t width, std::uint32_t height) {
  RgbaRaster picture = solid(width, height, {255, 0, 0, 255});
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = width / 2; x < width; ++x) {
      std::uint8_t* p = picture.rgba.data() + (std::size_t{y} * width + x) * 4;
      p[0] = 0, p[1] = 255, p[2] = 0, p[3] = 0;
    }
  }
  return picture;
}

// Whether every pixel with any alpha is pure red and every other pixel is transparent black.
inline bool only_red_or_nothing(const RgbaRaster& picture) {
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    const std::uint8_t* p = picture.rgba.data() + i;
    const bool red = p[0] == 255 && p[1] == 0 && p[2] == 0 && p[3] != 0;
    const bool nothing = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
    if (!red && !nothing) return false;
  }
  return true;
}

// The four bytes of pixel (x, y).
inline std::vector<std::uint8_t> pixel(const RgbaRaster& picture, std::uint32_t x, std::uint32_t y) {
  const auto* p = picture.rgba.data() + (std::size_t{y} * picture.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace lv_edit::testing
