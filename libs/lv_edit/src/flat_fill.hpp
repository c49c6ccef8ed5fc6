#pragma once
// Background removal by a flood fill from the border, for plain backgrounds; needs no system service.

#include "lv_edit/context.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::background {

// Everything joined to the border whose colour is close to the border's typical colour turns
// transparent, with a soft edge. Fails only when cancelled, or with Invalid for an empty picture.
EditResult by_flat_fill(const RgbaRaster& picture, const EditContext& context);

}  // namespace lv_edit::background
