#pragma once
// A picture reduced by a whole factor for drag icons and the feedback picture: cheap, one pass, and
// the same on every machine.

#include <cstdint>

#include "lv_engine/raster.hpp"

namespace lv_app_lib::documents {

// The picture reduced by k = ceil(longer side / largest_side) in each direction, each output pixel the
// truncated mean of its k × k source box (channels apart: alpha does not weight colour). A picture
// that already fits comes back as it is, uncopied. `largest_side` is above 0.
lv_engine::Raster preview(lv_engine::Raster picture, std::uint32_t largest_side);

}  // namespace lv_app_lib::documents
