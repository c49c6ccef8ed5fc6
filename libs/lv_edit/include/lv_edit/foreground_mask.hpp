#pragma once
// Where the subject of a picture is: one weight per pixel, 1 on a foreground subject, 0 on the
// background, values between on soft edges. Background removal asks a back end for it.

#include <expected>
#include <vector>

#include "lv_edit/context.hpp"
#include "lv_edit/error.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::vision {

// width × height weights, row by row from the top.
using ForegroundMask = std::vector<float>;

class MaskBackend {
 public:
  virtual ~MaskBackend() = default;
  // Whether this system can make masks at all; only then is the method offered or tried by "auto".
  virtual bool available() const = 0;
  virtual std::expected<ForegroundMask, EditError> foreground_mask(const RgbaRaster& picture,
                                                                   const EditContext& context) const = 0;
};

// This system's back end. No subject-segmentation model ships here, so it is never available and every
// request answers Unavailable.
const MaskBackend& system_mask_backend();

}  // namespace lv_edit::vision
