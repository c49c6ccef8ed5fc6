#pragma once
// Fills an output picture pixel by pixel from a source, for the edits that move whole pixels around.
// Bands of 64 output rows run on the data-parallel pool; inside a band the columns go in tiles of 64, so
// the reads of a quarter turn, which walk the source column by column, stay within one 64 × 64 block
// until the tile is done.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "bands.hpp"

namespace lv_edit::transform {

inline constexpr std::uint32_t kTile = 64;

// `source_index(x, y)` names the source pixel that output pixel (x, y) copies.
template <class SourceIndex>
void fill_tiled(std::span<std::uint8_t> out, std::uint32_t width, const std::uint8_t* source,
                SourceIndex source_index) {
  if (width == 0) return;
  const std::size_t rows = out.size() / 4 / width;
  parallel_bands((rows + kTile - 1) / kTile, [&](std::size_t band) {
    const std::size_t first = band * kTile;
    const std::size_t end = std::min(rows, first + kTile);
    for (std::uint32_t left = 0, right = 0; left < width; left = right) {
      right = left + std::min(kTile, width - left);
      for (std::size_t y = first; y < end; ++y) {
        std::uint8_t* row = out.data() + y * width * 4;
        for (std::uint32_t x = left; x < right; ++x) {
          std::memcpy(row + std::size_t{x} * 4, source + source_index(x, static_cast<std::uint32_t>(y)) * 4,
                      4);
        }
      }
    }
    return true;
  });
}

}  // namespace lv_edit::transform
