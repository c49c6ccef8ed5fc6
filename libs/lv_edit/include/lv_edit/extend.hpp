#pragma once
// Content-aware canvas extension: the canvas grows by four margins, filled coarse to fine with patches of
// the picture's own pixels (PatchMatch) and softened where the new area meets the picture. Nothing is
// invented: every new pixel is a mean of pixels the picture has.

#include <cstdint>

#include "lv_edit/context.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::extend {

struct Margins {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t right = 0;
  std::uint32_t bottom = 0;
};

// Each margin may be up to twice the picture's side on its axis. The result holds the picture's own
// pixels unchanged at (left, top). The canvas is bounded by the smaller of `limit` and 64,000,000 pixels.
EditResult extend(const RgbaRaster& picture, const Margins& margins, std::uint64_t limit,
                  const EditContext& context);

}  // namespace lv_edit::extend
