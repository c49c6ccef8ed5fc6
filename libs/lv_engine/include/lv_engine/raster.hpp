#pragma once

#include <cstdint>
#include <vector>

namespace lv_engine {

// An 8-bit RGBA picture: rows from top to bottom with no gap, straight (not premultiplied) alpha, and
// exactly width * height * 4 bytes. What decoding returns, what the encoders take, and what each
// level of the tile pyramid holds.
struct Raster {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  std::uint64_t pixel_count() const { return std::uint64_t{width} * height; }
  // Whether the buffer is as long as the size says: a picture that came from elsewhere is checked
  // before anything reads width x height pixels from it.
  bool holds_its_pixels() const { return rgba.size() % 4 == 0 && rgba.size() / 4 == pixel_count(); }
};

}  // namespace lv_engine
