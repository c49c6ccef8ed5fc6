#pragma once
// A picture as separate planes of one byte per pixel, for bitmaps moved about by fractions of a pixel
// (the ring and the shadow of a sprite): a channel that follows from the alpha, as in a recoloured
// shape, is then worked out once instead of once for every byte of an RGBA pixel.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "path.hpp"
#include "pixmap.hpp"

namespace lv_annotate::raster {

inline constexpr std::size_t kMaxPlanes = 4;

struct Planes {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // At most kMaxPlanes, each width × height bytes, rows top to bottom; the first is the alpha, any others are
  // colour channels premultiplied by it.
  std::vector<std::vector<std::uint8_t>> channels;

  // `count` planes of zeros: a transparent picture.
  static Planes transparent(std::uint32_t width, std::uint32_t height, std::size_t count);
  // The alpha channel of a pixel map, alone.
  static Planes alpha_of(const Pixmap& map);
};

// Source-over of `source` onto `target`, moved by each offset in turn: each plane gets the very bytes
// that draw_pixmap gives the matching channel for those moves, opacity 1 and bilinear sampling (nearest
// for a move by whole pixels). Both must hold the same number of planes, from 1 to kMaxPlanes; the
// program stops when they do not.
void draw_moved(Planes& target, const Planes& source, std::span<const Vec2> offsets);

}  // namespace lv_annotate::raster
