#pragma once
// Rotation by any angle, to straighten a tilted photo: bilinear sampling in premultiplied alpha.

#include <cstdint>

#include "lv_edit/context.hpp"
#include "lv_edit/op.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::angle {

// Turns the picture clockwise by `degrees` (−360 to 360). "crop" keeps the largest centred rectangle
// inside the turned picture, with the aspect it has after its whole quarter turns; "expand" grows the
// canvas to the turned picture's bounding box and leaves the corners transparent. 0° is an exact copy.
EditResult rotate_angle(const RgbaRaster& picture, float degrees, AngleFill fill, std::uint64_t limit,
                        const EditContext& context);

}  // namespace lv_edit::angle
