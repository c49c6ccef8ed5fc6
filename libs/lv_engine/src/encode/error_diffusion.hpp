#pragma once
// Floyd-Steinberg error diffusion for the palette writer, apart from the quantiser that supplies the
// palette so that its rule can be checked against a palette small enough to work out by hand.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "encode/neuquant.hpp"

namespace lv_engine::encode {

// One palette index per pixel of `rgba` (width × height, 4 bytes per pixel), visiting the pixels in
// reading order. `nearest(Rgba)` gives the index of the entry of `palette` nearest to a colour. The
// error is damped to three quarters so that flat areas near a palette colour do not break into noise.
// Fully transparent pixels take the entry nearest to transparent and neither take nor spread error.
template <class Nearest>
std::vector<std::uint8_t> diffuse_error(std::span<const std::uint8_t> rgba, std::size_t width,
                                        std::size_t height, std::span<const Rgba> palette,
                                        Nearest&& nearest) {
  std::vector<std::uint8_t> indices(width * height);
  const std::uint8_t transparent_index = nearest(Rgba{0, 0, 0, 0});
  auto round_channel = [](float v) { return std::uint8_t(std::clamp(std::round(v), 0.0f, 255.0f)); };

  // Entry x + 1 holds the error that pixel x has received; entries 0 and width + 1 take what would
  // fall outside the picture.
  using Error = std::array<float, 4>;
  std::vector<Error> current(width + 2, Error{}), next(width + 2, Error{});
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgba[(y * width + x) * 4];
      std::uint8_t& index = indices[y * width + x];
      if (p[3] == 0) {
        index = transparent_index;
        continue;
      }
      Rgba target;
      for (int c = 0; c < 4; ++c) target[c] = round_channel(float(p[c]) + current[x + 1][c]);
      index = nearest(target);
      const Rgba& chosen = palette[index];
      for (int c = 0; c < 4; ++c) {
        const float e = (float(target[c]) - float(chosen[c])) * 0.75f;
        current[x + 2][c] += e * 7.0f / 16.0f;
        next[x][c] += e * 3.0f / 16.0f;
        next[x + 1][c] += e * 5.0f / 16.0f;
        next[x + 2][c] += e * 1.0f / 16.0f;
      }
    }
    std::fill(current.begin(), current.end(), Error{});
    std::swap(current, next);
  }
  return indices;
}

}  // namespace lv_engine::encode
