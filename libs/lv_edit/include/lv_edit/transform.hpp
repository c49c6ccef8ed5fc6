#pragma once
// The lossless geometric edits: whole pixels are copied, never resampled. They take no context: they
// report no progress and, once started, run to the end.

#include <cstdint>

#include "lv_edit/context.hpp"
#include "lv_edit/op.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::transform {

// Clockwise quarter turns as seen on screen; 1, 2 or 3.
EditResult rotate(const RgbaRaster& picture, std::uint8_t quarter_turns, std::uint64_t limit);
EditResult flip(const RgbaRaster& picture, FlipAxis axis, std::uint64_t limit);
// Keeps every pixel the rectangle touches, cut to the picture. A negative size stretches the rectangle
// left of x or above y.
EditResult crop(const RgbaRaster& picture, const Rect& rect, std::uint64_t limit);

}  // namespace lv_edit::transform
