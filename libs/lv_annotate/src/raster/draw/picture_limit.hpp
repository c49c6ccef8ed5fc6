#pragma once
// How many pixels a pasted picture may unpack to. Below the program-wide limit a picture is also held
// to what it can show: a few kilobytes of PNG can claim a gigabyte of pixels whatever its box.

#include <cstdint>

#include "../canvas.hpp"
#include "lv_engine/decode.hpp"

namespace lv_annotate::raster {

// The same pixel limit as every picture the program opens.
inline constexpr std::uint64_t kMaxPicturePixels = lv_engine::DecodeSettings{}.max_pixels;

// For a picture drawn into `box` through the canvas transform: the larger of what one layer may hold and
// four times its footprint (the turned box's pixels within the picture), and never more than the
// program's limit. The halvings before drawing keep no more than twice the drawn size each way, so
// more pixels than that would only cost memory.
std::uint64_t picture_pixels_allowed(const Canvas& canvas, const Bounds& box);

}  // namespace lv_annotate::raster
