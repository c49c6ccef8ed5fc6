#pragma once
// Premultiplied RGBA pixel maps: the render call's working copy, and the layers and sprites painted
// on the side and then composited onto it.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "path.hpp"

namespace lv_annotate::raster {

struct Pixmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> data;  // width × height × 4 bytes, premultiplied RGBA, rows top to bottom

  // A transparent map; throws std::bad_alloc when the memory cannot be had.
  static Pixmap transparent(std::uint32_t width, std::uint32_t height);

  std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) {
    return data.data() + (std::size_t{y} * width + x) * 4;
  }
  const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const {
    return data.data() + (std::size_t{y} * width + x) * 4;
  }
};

// A straight-alpha channel value premultiplied: c·a/255 rounded to the nearest integer.
inline std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) {
  const unsigned t = unsigned{c} * a + 128;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// A half-open box of whole pixels: columns x0 to x1 - 1, rows y0 to y1 - 1.
struct PixelBox {
  std::uint32_t x0 = 0;
  std::uint32_t y0 = 0;
  std::uint32_t x1 = 0;
  std::uint32_t y1 = 0;

  std::uint64_t area() const { return std::uint64_t{x1 - x0} * (y1 - y0); }
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// Rows first to end - 1; by default every row there may be.
struct RowSpan {
  std::uint32_t first = 0;
  std::uint32_t end = UINT32_MAX;

  bool empty() const { return first >= end; }
  RowSpan within(RowSpan other) const { return {std::max(first, other.first), std::min(end, other.end)}; }
  friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

enum class Sampling { nearest, bilinear, bicubic };

// Draws `source` onto `target`, source-over, with `placement` mapping source pixels to target pixels
// and every source pixel weakened by `opacity` (0 to 1). Only `rows` of the target change; they get
// the very pixels a draw onto every row gives them.
void draw_pixmap(Pixmap& target, const Pixmap& source, const Transform& placement, float opacity,
                 Sampling sampling, RowSpan rows = {});
// The rows of a target `target_height` rows high that draw_pixmap of `source` by `placement` may change.
RowSpan draw_pixmap_rows(const Pixmap& source, const Transform& placement, std::uint32_t target_height);

}  // namespace lv_annotate::raster
