#pragma once
// The picture the benchmarks work on, made here so that every component measures the same content: a
// 4K screenshot with flat window backgrounds, title bars, rows of small text-like marks, an icon grid
// with a few hundred colours, a soft gradient and a photo-like panel with grain.

#include <array>
#include <cstdint>

#include "lv_engine/raster.hpp"

namespace lv_bench {

// Made once, on first use.
const lv_engine::Raster& screenshot_4k();

// Paints the rectangle [x0, x1) x [y0, y1), cut to the picture, with one straight-alpha colour.
void fill(lv_engine::Raster& picture, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
          std::array<std::uint8_t, 4> rgba);

}  // namespace lv_bench
