// The eight EXIF orientations, all worked in place. Values 5 to 8 swap the sides: each is the
// transposition (5) followed by a mirror or the half turn.

#include <algorithm>
#include <cstring>

#include "lv_engine/decode.hpp"
#include "transpose.hpp"

namespace lv_engine {
namespace {

using Pixel = std::uint32_t;
static_assert(sizeof(Pixel) == 4);

// Copying through memcpy avoids alignment and aliasing trouble on a byte buffer. Byte order does
// not matter, as pixels are only moved whole.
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
    // With w = 5 this swaps 0 with 4 and 1 with 3, leaving 2 in place. A width of 0 would wrap `w
    // - 1`, which `apply_exif` rules out.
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

// A half turn is the pixel sequence reversed end to end, rows and columns at once.
void rotate_half_turn(Raster& r) {
  std::uint8_t* p = r.rgba.data();
  for (std::size_t a = 0, b = r.pixel_count() - 1; a < b; ++a, --b) {
    const Pixel first = load(p + a * 4);
    store(p + a * 4, load(p + b * 4));
    store(p + b * 4, first);
  }
}

}  // namespace

Raster apply_exif(Raster picture, std::uint8_t value) {
  // Must come first: the mirrors and the half turn subtract 1 from a side or the pixel count.
  if (picture.width == 0 || picture.height == 0) return picture;
  if (value >= 5 && value <= 8) {
    transpose_in_place(picture.rgba.data(), picture.width, picture.height);
    // The sides are swapped before the second step, which works on the transposed layout.
    std::swap(picture.width, picture.height);
  }
  // Value 6 on rows abc/def: transposed to ad/be/cf, then mirrored to da/eb/fc, a quarter turn
  // clockwise. Value 5 needs no second step, and 1 or an unknown value leaves the picture
  // unchanged.
  switch (value) {
    case 2:
    case 6: mirror_left_right(picture); break;
    case 3:
    case 7: rotate_half_turn(picture); break;
    case 4:
    case 8: mirror_top_bottom(picture); break;
    default: break;
  }
  return picture;
}

}  // namespace lv_engine
