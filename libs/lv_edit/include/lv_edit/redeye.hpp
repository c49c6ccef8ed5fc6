#pragma once
// Red-eye removal inside circles the user places: in each circle the red pupil nearest its centre is
// found, given a soft edge, and its red pulled down to a darkened mix of green and blue.

#include <cstdint>
#include <span>

#include "lv_edit/context.hpp"
#include "lv_edit/op.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::redeye {

// At most 64 circles, each with a finite centre and a positive radius. Circles without red are no error:
// the notes count them. The cancel flag is read before each circle; no progress is reported.
EditResult red_eye(const RgbaRaster& picture, std::span<const RedEye> eyes, std::uint64_t limit,
                   const EditContext& context);

}  // namespace lv_edit::redeye
