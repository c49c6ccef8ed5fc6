#pragma once
// The one entry through which every pixel edit runs.

#include <cstdint>
#include <vector>

#include "lv_edit/context.hpp"
#include "lv_edit/op.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit {

// Runs `op` on a copy of `picture`, whose buffer holds exactly width × height × 4 bytes. A cancel flag
// already set answers Cancelled before anything else is looked at. `limit` is the most pixels a result
// may hold. The picture itself is never changed.
EditResult apply(const RgbaRaster& picture, const EditOp& op, std::uint64_t limit,
                 const EditContext& context);

// The background-removal methods this system offers, in the order the editor lists them.
std::vector<RemoveBackgroundMethod> background_methods();

}  // namespace lv_edit
