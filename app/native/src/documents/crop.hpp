#pragma once
// Cutting a picture to a crop given in floating-point canvas pixels. snap_crop is the one place where
// such a crop becomes whole pixels: exports, copies, saved documents, animation frames and PDF pages
// all cut through it, so they agree to the pixel.

#include <cstdint>
#include <expected>
#include <optional>

#include "lv_annotate/geometry.hpp"
#include "lv_app_lib/cmd_error.hpp"
#include "lv_engine/raster.hpp"

namespace lv_app_lib::documents {

// Whole pixels, at least one on each side, wholly inside the canvas it was snapped against.
struct PixelBox {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// Every pixel the crop touches, even partly, cut to the canvas; a negative extent reaches left of x or
// above y. None when a value is not finite or nothing of the canvas is left.
std::optional<PixelBox> snap_crop(const lv_annotate::model::Rect& crop, std::uint32_t canvas_width,
                                  std::uint32_t canvas_height);

// The picture cut to the snapped crop ("invalid", "crop is empty or outside the image" when none is
// left). A crop that keeps the whole picture hands it back untouched.
std::expected<lv_engine::Raster, CmdError> crop_raster(lv_engine::Raster picture,
                                                       const lv_annotate::model::Rect& crop);

}  // namespace lv_app_lib::documents
