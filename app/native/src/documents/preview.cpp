/*
 * Shrinks a picture by averaging square boxes of pixels. One factor serves both directions, boxes
 * at the right and bottom edges are clipped, and each sum is divided by the pixels its box really
 * covers, so the edges do not darken.
 */
#include "documents/preview.hpp"

#include <algorithm>
#include <array>

namespace lv_app_lib::documents {
namespace {

// Works from quotient and remainder because the usual a + b - 1 could wrap for large values.
std::uint32_t ceil_div(std::uint32_t a, std::uint32_t b) { return a / b + (a % b != 0 ? 1 : 0); }

}  // namespace

lv_engine::Raster preview(lv_engine::Raster picture, std::uint32_t largest_side) {
  // 1000 x 600 with a largest side of 256 gives k = 4 and a result of 250 x 150. The lower bound
  // of 1 keeps an empty picture from causing a division by zero below.
  const std::uint32_t k = std::max(1u, ceil_div(std::max(picture.width, picture.height), largest_side));
  if (k == 1 && picture.width > 0 && picture.height > 0) return picture;
  lv_engine::Raster small{
      std::max(1u, ceil_div(picture.width, k)), std::max(1u, ceil_div(picture.height, k)), {}};
  small.rgba.assign(std::size_t{small.width} * small.height * 4, 0);
  for (std::uint32_t y = 0; y < small.height; ++y) {
    const std::uint32_t top = std::min(picture.height, y * k);
    const std::uint32_t bottom = std::min(picture.height, top + k);
    for (std::uint32_t x = 0; x < small.width; ++x) {
      const std::uint32_t left = std::min(picture.width, x * k);
      const std::uint32_t right = std::min(picture.width, left + k);
      // For a width of 10 and k = 4, the last box spans columns 8 and 9 only.
      const std::uint64_t count = std::uint64_t{right - left} * (bottom - top);
      if (count == 0) continue;  // only an empty source has empty boxes: transparent black
      std::array<std::uint64_t, 4> sums{};
      for (std::uint32_t row = top; row < bottom; ++row) {
        const std::uint8_t* p = &picture.rgba[(std::size_t{row} * picture.width + left) * 4];
        for (std::uint32_t column = left; column < right; ++column, p += 4) {
          for (int c = 0; c < 4; ++c) sums[c] += p[c];
        }
      }
      std::uint8_t* out = &small.rgba[(std::size_t{y} * small.width + x) * 4];
      for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>(sums[c] / count);
    }
  }
  return small;
}

}  // namespace lv_app_lib::documents
