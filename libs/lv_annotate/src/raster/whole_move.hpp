#pragma once
// Drawing moved by whole pixels, which copies source pixels without resampling.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "path.hpp"
#include "pixmap.hpp"

namespace lv_annotate::raster {

struct WholeMove {
  long long dx = 0;
  long long dy = 0;
};

// The move by whole pixels that `placement` is, if it is one and in reach of the pixel indices.
inline std::optional<WholeMove> whole_move_of(const Transform& placement) {
  if (!placement.is_whole_pixel_move() || !(std::abs(placement.tx) < 1e15f) ||
      !(std::abs(placement.ty) < 1e15f))
    return std::nullopt;
  return WholeMove{static_cast<long long>(placement.tx), static_cast<long long>(placement.ty)};
}

// Calls `blend(to, from)` for every pixel of `target` within `rows` that `source`, moved by `move`,
// covers: `to` and `from` count the pixels of each row by row.
template <class Target, class Source, class Blend>
void for_each_moved_pixel(const Target& target, const Source& source, WholeMove move, RowSpan rows,
                          Blend blend) {
  const long long x_begin = std::max(0LL, move.dx);
  const long long x_end = std::min<long long>(target.width, move.dx + source.width);
  const long long y_begin = std::max<long long>(rows.first, move.dy);
  const long long y_end = std::min<long long>({target.height, rows.end, move.dy + source.height});
  for (long long y = y_begin; y < y_end; ++y) {
    const long long to_row = y * target.width;
    const long long from_row = (y - move.dy) * source.width - move.dx;
    for (long long x = x_begin; x < x_end; ++x)
      blend(static_cast<std::size_t>(to_row + x), static_cast<std::size_t>(from_row + x));
  }
}

}  // namespace lv_annotate::raster
