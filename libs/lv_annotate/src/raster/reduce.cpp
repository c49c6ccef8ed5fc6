/*
 * Shrinks a pixmap in steps, each pass averaging the result of the one before. reduce_to_fit
 * replaces its map with halve's output until next_halving finds no side left to halve.
 */
#include "reduce.hpp"

#include <algorithm>

namespace lv_annotate::raster {

std::optional<Halving> next_halving(std::uint32_t width, std::uint32_t height, float box_width,
                                    float box_height) {
  // A 100 × 30 map for a 20 × 20 box goes to 50 × 30, then 25 × 30, and stops. The minimum of 2
  // ends the loop for tiny boxes, since a side of 1 would halve to 1 again.
  const Halving halving{width >= 2 && width * 0.5 > box_width, height >= 2 && height * 0.5 > box_height};
  if (!halving.width && !halving.height) return std::nullopt;
  return halving;
}

Pixmap halve(const Pixmap& map, Halving halving) {
  const std::uint32_t step_x = halving.width ? 2 : 1;
  const std::uint32_t step_y = halving.height ? 2 : 1;
  // Rounds up, so width 5 gives 3, the last column averaging a single source column.
  Pixmap out = Pixmap::transparent((map.width + step_x - 1) / step_x, (map.height + step_y - 1) / step_y);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    const std::uint32_t y_end = std::min(y * step_y + step_y, map.height);
    for (std::uint32_t x = 0; x < out.width; ++x) {
      const std::uint32_t x_end = std::min(x * step_x + step_x, map.width);
      unsigned sums[4] = {0, 0, 0, 0};
      unsigned n = 0;
      for (std::uint32_t sy = y * step_y; sy < y_end; ++sy) {
        for (std::uint32_t sx = x * step_x; sx < x_end; ++sx, ++n) {
          const std::uint8_t* p = map.pixel(sx, sy);
          for (int c = 0; c < 4; ++c) sums[c] += p[c];
        }
      }
      std::uint8_t* o = out.pixel(x, y);
      for (int c = 0; c < 4; ++c) o[c] = static_cast<std::uint8_t>((sums[c] + n / 2) / n);
    }
  }
  return out;
}

Pixmap reduce_to_fit(Pixmap map, float box_width, float box_height) {
  while (const auto halving = next_halving(map.width, map.height, box_width, box_height)) {
    map = halve(map, *halving);
  }
  return map;
}

}  // namespace lv_annotate::raster
