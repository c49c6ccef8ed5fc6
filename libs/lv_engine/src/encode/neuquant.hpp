#pragma once
// Dekker's NeuQuant colour quantiser ("Kohonen neural networks for optimal colour quantization",
// 1994) on RGBA: a one-dimensional self-organising map of 256 colours trained on a sample of the
// pixels, then searched for the nearest colour of any RGBA value.

#include <array>
#include <cstdint>
#include <span>

namespace lv_engine::encode {

using Rgba = std::array<std::uint8_t, 4>;

class NeuQuant {
 public:
  static constexpr int kColors = 256;

  // Trains on `rgba` (4 bytes per pixel, at least one pixel), learning from every `sample_factor`-th
  // pixel (1 to 30) in a pseudo-random order that visits the whole picture.
  NeuQuant(std::span<const std::uint8_t> rgba, int sample_factor);

  const std::array<Rgba, kColors>& palette() const { return palette_; }
  // The entry nearest to `color` in squared RGBA distance.
  std::uint8_t nearest(const Rgba& color) const;

 private:
  std::array<Rgba, kColors> palette_{};  // sorted by green for the search
  std::array<int, 256> green_start_{};   // first entry whose green is at least the index
};

}  // namespace lv_engine::encode
