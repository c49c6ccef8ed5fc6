#pragma once
// Exposure, colour temperature, brightness, contrast and saturation of the whole picture in one pass.

#include <cstdint>

#include "lv_edit/context.hpp"
#include "lv_edit/op.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::adjust {

// Each value runs from -100 to 100 and 0 leaves its aspect alone; all five 0 give back an unchanged copy.
EditResult adjust(const RgbaRaster& picture, const EditOp::Adjust& values, std::uint64_t limit,
                  const EditContext& context);

}  // namespace lv_edit::adjust
