#pragma once
// Enlarging a picture two or four times: Lanczos-3 interpolation with fixed six-tap tables, then a light
// unsharp mask on the colour. A plain filter, not a learned model.

#include <cstdint>

#include "lv_edit/context.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::upscale {

// `factor` is 2 or 4; a result side may reach 65536.
EditResult upscale(const RgbaRaster& picture, std::uint32_t factor, std::uint64_t limit,
                   const EditContext& context);

}  // namespace lv_edit::upscale
