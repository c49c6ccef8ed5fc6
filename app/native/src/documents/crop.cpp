/*
 * Turns a floating-point crop into a pixel box, one axis at a time, and copies that box row by row
 * out of an RGBA picture.
 */
#include "documents/crop.hpp"

#include <algorithm>
#include <cmath>

namespace lv_app_lib::documents {
namespace {

// `far` is exclusive. Both stay doubles so that huge values are clamped before they are cast to
// integers.
struct Span {
  double near;
  double far;
};

// One axis of the crop as whole pixels: rounded outward, then held to [0, size].
Span snap_axis(double position, double extent, std::uint32_t size) {
  // Position 10.5 with extent -4 starts at 6.5 and ends at 10.5, which snaps to 6 and 11: five
  // pixels.
  const double near = extent < 0 ? position + extent : position;
  const double limit = size;
  return {std::clamp(std::floor(near), 0.0, limit),
          std::clamp(std::ceil(near + std::abs(extent)), 0.0, limit)};
}

}  // namespace

std::optional<PixelBox> snap_crop(const lv_annotate::model::Rect& crop, std::uint32_t canvas_width,
                                  std::uint32_t canvas_height) {
  // NaN would pass through the clamps and the emptiness test below, and casting it to an integer
  // is undefined.
  if (!std::isfinite(crop.x) || !std::isfinite(crop.y) || !std::isfinite(crop.width) ||
      !std::isfinite(crop.height)) {
    return std::nullopt;
  }
  const Span across = snap_axis(crop.x, crop.width, canvas_width);
  const Span down = snap_axis(crop.y, crop.height, canvas_height);
  // A crop beyond the edge clamps to equal ends: 120 to 130 on a canvas of 100 gives 100 and 100.
  // A zero extent is empty at 5 but keeps one pixel at 5.5.
  if (across.far <= across.near || down.far <= down.near) return std::nullopt;
  return PixelBox{static_cast<std::uint32_t>(across.near), static_cast<std::uint32_t>(down.near),
                  static_cast<std::uint32_t>(across.far - across.near),
                  static_cast<std::uint32_t>(down.far - down.near)};
}

std::expected<lv_engine::Raster, CmdError> crop_raster(lv_engine::Raster picture,
                                                       const lv_annotate::model::Rect& crop) {
  const auto box = snap_crop(crop, picture.width, picture.height);
  if (!box) return std::unexpected(CmdError::invalid("crop is empty or outside the image"));
  if (*box == PixelBox{0, 0, picture.width, picture.height}) return picture;
  lv_engine::Raster cut{box->width, box->height, {}};
  const std::size_t row_bytes = std::size_t{box->width} * 4;
  cut.rgba.reserve(row_bytes * box->height);
  for (std::uint32_t row = 0; row < box->height; ++row) {
    // With a picture 10 wide and a box at x 2, y 1, row 0 starts at pixel 12, byte 48.
    const auto from = picture.rgba.begin() + ((std::size_t{box->y} + row) * picture.width + box->x) * 4;
    cut.rgba.insert(cut.rgba.end(), from, from + row_bytes);
  }
  return cut;
}

}  // namespace lv_app_lib::documents
