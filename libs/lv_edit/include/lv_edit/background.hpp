#pragma once
// Background removal: the background turns transparent and the subject stays. Only alpha changes; the
// notes say which method ran and when the result looks doubtful.

#include <cstdint>

#include "lv_edit/context.hpp"
#include "lv_edit/foreground_mask.hpp"
#include "lv_edit/op.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::background {

// "vision" asks `masks` and has no fallback; "flat" fills from the border; "auto" takes the mask where
// `masks` is available and falls back to the fill, with a note, when the mask fails.
EditResult remove_background(const RgbaRaster& picture, RemoveBackgroundMethod method, std::uint64_t limit,
                             const EditContext& context, const vision::MaskBackend& masks);

}  // namespace lv_edit::background
