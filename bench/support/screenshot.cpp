/*
 * Paints a synthetic desktop layer by layer into one RGBA buffer, each layer overwriting what lies
 * under it, so the order of the steps decides what stays visible. One pseudo-random sequence from
 * a fixed seed shapes first the text rows and then the photo grain. Changing how many numbers the
 * rows draw therefore changes the grain too.
 */
#include "lv_bench/screenshot.hpp"

#include <algorithm>
#include <vector>

namespace lv_bench {

constexpr std::uint32_t kWidth = 3840, kHeight = 2160;

void fill(lv_engine::Raster& r, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
          std::array<std::uint8_t, 4> c) {
  // Pixels are replaced, alpha included, with no blending; a start at or past the end paints
  // nothing.
  for (std::uint32_t y = y0; y < std::min(y1, r.height); ++y)
    for (std::uint32_t x = x0; x < std::min(x1, r.width); ++x)
      std::copy(c.begin(), c.end(), &r.rgba[(std::size_t{y} * r.width + x) * 4]);
}

const lv_engine::Raster& screenshot_4k() {
  static const lv_engine::Raster picture = [] {
    lv_engine::Raster r{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
    // Desktop: a soft diagonal gradient.
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        std::uint8_t* p = &r.rgba[(std::size_t{y} * kWidth + x) * 4];
        // x + y reaches at most 5998, so red runs from 40 to 40 + 5998 * 60 / 6000 = 99.
        p[0] = std::uint8_t(40 + (x + y) * 60 / (kWidth + kHeight)), p[1] = 70, p[2] = 120, p[3] = 255;
      }
    // Two windows with title bars and text rows.
    std::uint32_t seed = 7;
    for (auto [wx, wy, ww, wh] :
         {std::array<std::uint32_t, 4>{120, 100, 2200, 1500}, {1900, 700, 1800, 1300}}) {
      fill(r, wx, wy, wx + ww, wy + wh, {246, 246, 246, 255});
      fill(r, wx, wy, wx + ww, wy + 56, {222, 222, 226, 255});
      for (std::uint32_t line = wy + 90; line + 20 < wy + wh - 20; line += 34)
        for (std::uint32_t x = wx + 40; x + 12 < wx + ww - 300;) {
          seed = seed * 1664525u + 1013904223u;
          // The top six bits give widths from 20 to 272; a word starts over 312 pixels before the
          // window's right edge, so none runs out of it.
          const std::uint32_t word = 20 + (seed >> 26) * 4;
          for (std::uint32_t gx = x; gx < x + word; gx += 3)
            fill(r, gx, line + (seed >> (gx % 13) & 3), gx + 2, line + 18, {30, 30, 34, 255});
          x += word + 14;
        }
    }
    // An icon grid: small squares in a few hundred colours.
    for (std::uint32_t i = 0; i < 400; ++i)
      fill(r, 200 + i % 40 * 48, 1700 + i / 40 * 40, 236 + i % 40 * 48, 1730 + i / 40 * 40,
           {std::uint8_t(i * 37), std::uint8_t(i * 91), std::uint8_t(i * 13), 255});
    // A photo panel with grain.
    for (std::uint32_t y = 900; y < 1900; ++y)
      for (std::uint32_t x = 2000; x < 3600; ++x) {
        seed = seed * 1664525u + 1013904223u;
        std::uint8_t* p = &r.rgba[(std::size_t{y} * kWidth + x) * 4];
        const int grain = int(seed >> 28) - 8;
        // Grain lies in -8..7; unclamped, column 3200 (3200 / 8 % 200 = 0) could wrap to 248.
        // Alpha stays 255 from the layers below.
        p[0] = std::uint8_t(std::clamp(int(x / 8 % 200) + grain, 0, 255));
        p[1] = std::uint8_t(std::clamp(int(y / 6 % 180) + grain, 0, 255)), p[2] = 90;
      }
    return r;
  }();
  return picture;
}

}  // namespace lv_bench
