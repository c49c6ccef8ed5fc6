#pragma once
// A picture at several resolutions, cut into fixed tiles, so the front end can show any zoom level by
// fetching the tiles of the level nearest to its scale. Level 0 is the picture itself; each further
// level halves both sides (rounded up) until the whole level fits in one tile. Built once, then only
// read, so it is shared without locks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "lv_engine/raster.hpp"

namespace lv_engine {

inline constexpr std::uint32_t tile_size = 512;

struct LevelInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t cols = 0;  // tiles across
  std::uint32_t rows = 0;  // tiles down

  friend bool operator==(const LevelInfo&, const LevelInfo&) = default;
};

class Pyramid {
 public:
  // Takes the picture over as level 0 (no copy) and builds the smaller levels, each from the one
  // before by an alpha-weighted 2x2 mean, rows in parallel.
  static Pyramid build(Raster picture);
  // The levels that build makes of a width × height picture, known before any is made.
  static std::vector<LevelInfo> plan(std::uint32_t width, std::uint32_t height);

  // The tile's pixels, rows top to bottom with no header; edge tiles are smaller, never padded.
  // Nothing when the level, column or row does not exist.
  std::optional<std::vector<std::uint8_t>> tile_rgba(std::size_t level, std::uint32_t col,
                                                     std::uint32_t row) const;

  const std::vector<Raster>& levels() const { return levels_; }
  const std::vector<LevelInfo>& infos() const { return infos_; }
  // What the pyramid holds in pixel buffers, all levels together.
  std::uint64_t memory_bytes() const;

 private:
  std::vector<Raster> levels_;
  std::vector<LevelInfo> infos_;
};

}  // namespace lv_engine
