// Mirroring and quarter turns of one picture, rows of the result in parallel.

#include <tbb/parallel_for.h>

#include <cstring>

#include "lv_media/animation_rewrite.hpp"

namespace lv_media {

Raster transform_picture(const MediaTransform& transform, const Raster& picture) {
  const std::uint32_t w = picture.width, h = picture.height;
  const std::uint32_t rotate = transform.rotate;
  const bool flip = transform.flip;
  const int turns = rotate % 90 == 0 && rotate < 360 ? int(rotate / 90) : 0;
  if (turns == 0 && !flip) return picture;
  Raster out;
  out.width = turns % 2 == 1 ? h : w;
  out.height = turns % 2 == 1 ? w : h;
  out.rgba.resize(picture.rgba.size());
  const auto* in = reinterpret_cast<const std::uint32_t*>(picture.rgba.data());
  auto* to = reinterpret_cast<std::uint32_t*>(out.rgba.data());
  // Where the pixel at (x, y) of the result comes from, as the source's mirrored column and its row.
  tbb::parallel_for(std::uint32_t{0}, out.height, [&](std::uint32_t y) {
    std::uint32_t* row = to + std::size_t(y) * out.width;
    for (std::uint32_t x = 0; x < out.width; ++x) {
      std::uint32_t sx = 0, sy = 0;
      switch (turns) {
        case 0: sx = x, sy = y; break;
        case 1: sx = y, sy = h - 1 - x; break;
        case 2: sx = w - 1 - x, sy = h - 1 - y; break;
        default: sx = w - 1 - y, sy = x; break;
      }
      if (flip) sx = w - 1 - sx;
      std::memcpy(&row[x], &in[std::size_t(sy) * w + sx], 4);
    }
  });
  return out;
}

}  // namespace lv_media
