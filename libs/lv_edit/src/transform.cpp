/*
 * Turns and mirrors a picture by copying whole pixels, so no colour or alpha value changes. Both
 * edits check the output size against the limit before they allocate, then give fill_tiled a
 * function that maps an output pixel back to the source pixel it copies.
 */
#include "lv_edit/transform.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <utility>

#include "tiled_fill.hpp"

namespace lv_edit::transform {

EditResult rotate(const RgbaRaster& picture, std::uint8_t quarter_turns, std::uint64_t limit) {
  if (quarter_turns < 1 || quarter_turns > 3) {
    return std::unexpected(
        EditError::invalid(fmt::format("quarterTurns must be 1, 2 or 3 (got {})", quarter_turns)));
  }
  const std::uint32_t w = picture.width;
  const std::uint32_t h = picture.height;
  // One or three quarter turns exchange width and height; a half turn keeps them.
  const bool sides_swap = quarter_turns != 2;
  RgbaRaster out;
  out.width = sides_swap ? h : w;
  out.height = sides_swap ? w : h;
  if (auto fits = check_pixel_limit(out.width, out.height, limit); !fits)
    return std::unexpected(fits.error());
  out.rgba.assign(out.pixel_count() * 4, 0);
  const std::uint8_t* source = picture.rgba.data();
  // The parameters are size_t so that row * w is not computed in 32 bits, where a large picture
  // could wrap.
  auto index = [w](std::size_t column, std::size_t row) { return row * w + column; };
  switch (quarter_turns) {
    // Clockwise: the source's bottom-left pixel lands top left. With w = 3 and h = 2, output (0,
    // 0) copies column 0 of row 1, index 3.
    case 1:
      fill_tiled(out.rgba, out.width, source,
                 [&](std::uint32_t x, std::uint32_t y) { return index(y, h - 1 - x); });
      break;
    case 2:
      fill_tiled(out.rgba, out.width, source,
                 [&](std::uint32_t x, std::uint32_t y) { return index(w - 1 - x, h - 1 - y); });
      break;
    // Three turns, the one value left after the check above: the source's top-right pixel lands
    // top left, index 2 in the same 3 × 2 picture.
    default:
      fill_tiled(out.rgba, out.width, source,
                 [&](std::uint32_t x, std::uint32_t y) { return index(w - 1 - y, x); });
      break;
  }
  return EditOutput{std::move(out), {}};
}

EditResult flip(const RgbaRaster& picture, FlipAxis axis, std::uint64_t limit) {
  const std::uint32_t w = picture.width;
  const std::uint32_t h = picture.height;
  if (auto fits = check_pixel_limit(w, h, limit); !fits) return std::unexpected(fits.error());
  RgbaRaster out{w, h, std::vector<std::uint8_t>(picture.pixel_count() * 4, 0)};
  const std::uint8_t* source = picture.rgba.data();
  if (axis == FlipAxis::horizontal) {
    fill_tiled(out.rgba, w, source,
               [w](std::uint32_t x, std::uint32_t y) { return std::size_t{y} * w + (w - 1 - x); });
  } else {
    fill_tiled(out.rgba, w, source,
               [w, h](std::uint32_t x, std::uint32_t y) { return std::size_t{h - 1 - y} * w + x; });
  }
  return EditOutput{std::move(out), {}};
}

}  // namespace lv_edit::transform
