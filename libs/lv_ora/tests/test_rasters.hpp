/*
 * Builds pictures and layers for the tests from a function or a single colour, and reads single
 * pixels back. Rasters hold four bytes per pixel, row after row from the top, and the code that
 * fills them and the code that reads them both rely on this.
 */
#pragma once
// Small pictures made in the tests.

#include <array>
#include <cstdint>
#include <functional>

#include "lv_engine/raster.hpp"
#include "lv_ora/document.hpp"

namespace lv_ora::test {

using Rgba = std::array<std::uint8_t, 4>;

inline lv_engine::Raster generated(std::uint32_t width, std::uint32_t height,
                                   const std::function<Rgba(std::uint32_t, std::uint32_t)>& pixel) {
  lv_engine::Raster r{width, height, {}};
  // The size_t makes the whole product size_t wide, so it does not wrap at 32 bits.
  r.rgba.reserve(std::size_t{width} * height * 4);
  // Rows on the outside, columns inside: this order gives the layout pixel_at computes with.
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Rgba p = pixel(x, y);
      r.rgba.insert(r.rgba.end(), p.begin(), p.end());
    }
  }
  return r;
}

inline lv_engine::Raster filled(std::uint32_t width, std::uint32_t height, Rgba colour) {
  return generated(width, height, [&](std::uint32_t, std::uint32_t) { return colour; });
}

inline Rgba pixel_at(const lv_engine::Raster& r, std::uint32_t x, std::uint32_t y) {
  // At width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36. Both coordinates must lie inside
  // the picture, as nothing checks them here.
  const std::size_t i = (std::size_t{y} * r.width + x) * 4;
  return {r.rgba[i], r.rgba[i + 1], r.rgba[i + 2], r.rgba[i + 3]};
}

inline Layer layer_of(lv_engine::Raster pixels, std::int32_t x = 0, std::int32_t y = 0) {
  Layer layer;
  layer.pixels = std::move(pixels);
  layer.x = x;
  layer.y = y;
  return layer;
}

}  // namespace lv_ora::test
