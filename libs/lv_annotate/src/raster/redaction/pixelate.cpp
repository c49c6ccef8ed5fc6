/*
 * Replaces blocks of pixels with their average colour. pixelate fixes one block size, lays the
 * grid from the box's top left corner and shares out whole rows of blocks, so no block is split
 * between threads. With a mask, pixels whose centre lies outside the ellipse keep their colour.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "redaction.hpp"

namespace lv_annotate::raster {

// A sixth of the shorter bound, at least 4, but no more than the box's longer side: bounds of 100
// × 40 give 7, and 10 × 10 gives 4, or 3 if only 3 × 2 pixels lie in the picture.
std::uint32_t pixelate_block_size(double bounds_width, double bounds_height, PixelBox box) {
  const double wanted = std::max(4.0, std::ceil(std::min(bounds_width, bounds_height) / 6));
  const double longest_side = std::max(box.x1 - box.x0, box.y1 - box.y0);
  return static_cast<std::uint32_t>(std::max(1.0, std::min(wanted, longest_side)));
}

void pixelate(Pixmap& picture, PixelBox box, double bounds_width, double bounds_height,
              const std::optional<InscribedEllipse>& mask) {
  const std::uint32_t block = pixelate_block_size(bounds_width, bounds_height, box);
  const auto inside = [&](std::uint32_t x, std::uint32_t y) {
    if (!mask) return true;
    const double dx = (x + 0.5 - mask->cx) / mask->rx;
    const double dy = (y + 0.5 - mask->cy) / mask->ry;
    return dx * dx + dy * dy <= 1;
  };
  // The blocks whose top row is `by`.
  const auto row_of_blocks = [&](std::uint32_t by) {
    const std::uint32_t ey = std::min(by + block, box.y1);
    for (std::uint32_t bx = box.x0; bx < box.x1; bx += std::min(block, box.x1 - bx)) {
      const std::uint32_t ex = std::min(bx + block, box.x1);
      // Every pixel of the block counts, also those the ellipse leaves unchanged.
      std::array<std::uint64_t, 4> sum{};
      for (std::uint32_t y = by; y < ey; ++y) {
        for (std::uint32_t x = bx; x < ex; ++x) {
          const std::uint8_t* p = picture.pixel(x, y);
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      }
      const std::uint64_t n = std::uint64_t{ex - bx} * (ey - by);
      std::array<std::uint8_t, 4> average{};
      // Adding n / 2 rounds to nearest. All channels round alike, so colours that do not exceed
      // alpha still do not after averaging.
      for (int c = 0; c < 4; ++c) average[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
      for (std::uint32_t y = by; y < ey; ++y) {
        for (std::uint32_t x = bx; x < ex; ++x) {
          if (inside(x, y)) std::copy(average.begin(), average.end(), picture.pixel(x, y));
        }
      }
    }
  };
  // Rounds up: height 10 with blocks of 4 gives 3 rows, the last 2 pixels high. An empty box would
  // wrap around here.
  const std::uint32_t rows_of_blocks = (box.y1 - box.y0 - 1) / block + 1;
  in_row_groups(0, rows_of_blocks, std::uint64_t{box.x1 - box.x0} * block,
                [&](std::uint32_t first, std::uint32_t end) {
                  for (std::uint32_t k = first; k < end; ++k) row_of_blocks(box.y0 + k * block);
                });
}

}  // namespace lv_annotate::raster
