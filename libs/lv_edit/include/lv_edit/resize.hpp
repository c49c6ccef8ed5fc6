#pragma once
// Resampling a whole picture to a new size with Lanczos-3, in premultiplied alpha.

#include <cstdint>

#include "lv_edit/context.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::resize {

// The largest side a resize may ask for.
inline constexpr std::uint32_t kMaxSide = 65536;

// Resamples to width × height (1 to kMaxSide each). The kernel is stretched when the picture shrinks,
// so every source pixel counts; the edge pixels repeat outward. The same size gives an exact copy.
EditResult resize(const RgbaRaster& picture, std::uint32_t width, std::uint32_t height, std::uint64_t limit,
                  const EditContext& context);

}  // namespace lv_edit::resize
