// The eight EXIF orientations. Mirrors and the half turn keep the size and work in place; the
// quarter turns write one new buffer, walked in square blocks so that both sides stay in cache.

#include <algorithm>
#include <cstring>

#include "lv_engine/decode.hpp"

namespace lv_engine {
namespace {

using Pixel = std::uint32_t;
static_assert(sizeof(Pixel) == 4);

Pixel load(const std::uint8_t* p) {
  Pixel v;
  std::memcpy(&v, p, 4);
  return v;
}
void store(std::uint8_t* p, Pixel v) { std::memcpy(p, &v, 4); }

void mirror_left_right(Raster& r) {
  const std::size_t w = r.width;
  for (std::size_t y = 0; y < r.height; ++y) {
    std::uint8_t* row = r.rgba.data() + y * w * 4;
    for (std::size_t a = 0, b = w - 1; a < b; ++a, --b) {
      const Pixel left = load(row + a * 4);
      store(row + a * 4, load(row + b * 4));
      store(row + b * 4, left);
    }
  }
}

void mirror_top_bottom(Raster& r) {
  const std::size_t stride = std::size_t{r.width} * 4;
  for (std::size_t a = 0, b = r.height - 1; a < b; ++a, --b)
    std::swap_ranges(r.rgba.begin() + std::ptrdiff_t(a * stride),
                     r.rgba.begin() + std::ptrdiff_t((a + 1) * stride),
                     r.rgba.begin() + std::ptrdiff_t(b * stride));
}

void rotate_half_turn(Raster& r) {
  std::uint8_t* p = r.rgba.data();
  for (std::size_t a = 0, b = r.pixel_count() - 1; a < b; ++a, --b) {
    const Pixel first = load(p + a * 4);
    store(p + a * 4, load(p + b * 4));
    store(p + b * 4, first);
  }
}

// Values 5 to 8 swap the sides. Output pixel (x, y) comes from source column `from_x(y)` and source
// row `from_y(x)`: the source column depends only on the output row and the source row only on the
// output column.
Raster quarter_turn(const Raster& in, std::uint8_t value) {
  const std::size_t w = in.width, h = in.height;
  const bool flip_x = value == 7 || value == 8;  // source column counted from the right
  const bool flip_y = value == 6 || value == 7;  // source row counted from the bottom
  Raster out;
  out.width = in.height;
  out.height = in.width;
  out.rgba.resize(in.rgba.size());
  constexpr std::size_t kBlock = 64;
  for (std::size_t y0 = 0; y0 < out.height; y0 += kBlock) {
    for (std::size_t x0 = 0; x0 < out.width; x0 += kBlock) {
      const std::size_t y1 = std::min<std::size_t>(y0 + kBlock, out.height);
      const std::size_t x1 = std::min<std::size_t>(x0 + kBlock, out.width);
      for (std::size_t y = y0; y < y1; ++y) {
        const std::size_t sx = flip_x ? w - 1 - y : y;
        std::uint8_t* dst = out.rgba.data() + (y * out.width) * 4;
        for (std::size_t x = x0; x < x1; ++x) {
          const std::size_t sy = flip_y ? h - 1 - x : x;
          store(dst + x * 4, load(in.rgba.data() + (sy * w + sx) * 4));
        }
      }
    }
  }
  return out;
}

}  // namespace

Raster apply_exif(Raster picture, std::uint8_t value) {
  if (picture.width == 0 || picture.height == 0) return picture;
  switch (value) {
    case 2: mirror_left_right(picture); break;
    case 3: rotate_half_turn(picture); break;
    case 4: mirror_top_bottom(picture); break;
    case 5:
    case 6:
    case 7:
    case 8: return quarter_turn(picture, value);
    default: break;
  }
  return picture;
}

}  // namespace lv_engine
