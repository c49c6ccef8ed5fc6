/*
 * Applies an edit to a selected part of a picture and leaves the pixels outside it unchanged. The
 * selection is snapped to whole pixels, that block is copied out and edited by itself, and the
 * result is pasted over a copy of the picture, as full rows or through an ellipse test. The
 * copying helpers check no bounds; they rely on the non-empty, in-picture rectangle that snapping
 * yields.
 */
#include "lv_edit/region.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "lv_edit/apply.hpp"

namespace lv_edit::region {
namespace {

// read_json casts the index of the matched name straight to RegionShape, so this order must follow
// the enum's values.
constexpr std::string_view kShapes[] = {"rect", "ellipse"};

// Clamping comes before the cast because converting an out-of-range double to an integer is
// undefined.
std::uint32_t clamp_to_side(double value, std::uint32_t side) {
  return static_cast<std::uint32_t>(std::clamp(value, 0.0, static_cast<double>(side)));
}

std::size_t offset(const RgbaRaster& picture, std::uint32_t x, std::uint32_t y) {
  return (std::size_t{y} * picture.width + x) * 4;
}

RgbaRaster cut_out(const RgbaRaster& picture, const PixelRect& r) {
  RgbaRaster out{r.width, r.height, std::vector<std::uint8_t>(std::size_t{r.width} * r.height * 4)};
  for (std::uint32_t row = 0; row < r.height; ++row) {
    std::memcpy(out.rgba.data() + offset(out, 0, row), picture.rgba.data() + offset(picture, r.x, r.y + row),
                std::size_t{r.width} * 4);
  }
  return out;
}

// Expects a block of exactly r's size. The ellipse is tested in block coordinates, so it spans the
// snapped rectangle rather than the fractional selection.
void paste(RgbaRaster& target, const RgbaRaster& block, const PixelRect& r, RegionShape shape) {
  for (std::uint32_t row = 0; row < r.height; ++row) {
    if (shape == RegionShape::rect) {
      std::memcpy(target.rgba.data() + offset(target, r.x, r.y + row),
                  block.rgba.data() + offset(block, 0, row), std::size_t{r.width} * 4);
      continue;
    }
    for (std::uint32_t column = 0; column < r.width; ++column) {
      if (!inside_ellipse(column, row, r.width, r.height)) continue;
      std::memcpy(target.rgba.data() + offset(target, r.x + column, r.y + row),
                  block.rgba.data() + offset(block, column, row), 4);
    }
  }
}

}  // namespace

lv_base::json::Status read_json(const lv_base::json::Json& v, RegionShape& out,
                                const lv_base::json::ReadContext&) {
  auto index = lv_base::json::read_variant_name(v, kShapes);
  if (!index) return std::unexpected(index.error());
  out = static_cast<RegionShape>(*index);
  return {};
}

std::expected<PixelRect, EditError> snap_region(std::uint32_t width, std::uint32_t height,
                                                const Rect& selection) {
  double x = selection.x;
  double y = selection.y;
  double w = selection.width;
  double h = selection.height;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) {
    return std::unexpected(EditError::invalid("region is not finite"));
  }
  // A negative extent is turned round before snapping: x = 50 with width -20 becomes x = 30 with
  // width 20.
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  // Rounding goes outwards, so partly covered pixels count: x = 10.4 with width 5.2 ends at 15.6
  // and gives columns 10 to 15.
  const std::uint32_t left = clamp_to_side(std::floor(x), width);
  const std::uint32_t top = clamp_to_side(std::floor(y), height);
  const std::uint32_t right = clamp_to_side(std::ceil(x + w), width);
  const std::uint32_t bottom = clamp_to_side(std::ceil(y + h), height);
  // A selection wholly beyond one side has both edges clamped to the same value and ends up here.
  if (right <= left || bottom <= top) return std::unexpected(EditError::invalid("region is empty"));
  return PixelRect{left, top, right - left, bottom - top};
}

// Tests the pixel's centre against the ellipse inscribed in the block. In a 4 x 4 block the corner
// has dx = dy = -0.75, and 1.125 exceeds 1, so it is outside. Both sides must be non-zero.
bool inside_ellipse(std::uint32_t column, std::uint32_t row, std::uint32_t width, std::uint32_t height) {
  const double rx = width / 2.0;
  const double ry = height / 2.0;
  const double dx = (column + 0.5 - rx) / rx;
  const double dy = (row + 0.5 - ry) / ry;
  return dx * dx + dy * dy <= 1.0;
}

EditResult apply_region_shaped(const RgbaRaster& picture, const EditOp& op, const Rect& selection,
                               RegionShape shape, std::uint64_t limit, const EditContext& context) {
  auto snapped = snap_region(picture.width, picture.height, selection);
  if (!snapped) return std::unexpected(snapped.error());
  auto edited = apply(cut_out(picture, *snapped), op, limit, context);
  if (!edited) return edited;
  // Pasting reads the edited block with the snapped rectangle's dimensions, so a different size
  // has to be rejected first.
  if (edited->picture.width != snapped->width || edited->picture.height != snapped->height) {
    return std::unexpected(
        EditError::invalid("this edit changes the picture size and cannot be limited to a selection"));
  }
  RgbaRaster result = picture;
  paste(result, edited->picture, *snapped, shape);
  return EditOutput{std::move(result), std::move(edited->notes)};
}

// Outside the ellipse all four bytes become 0, leaving no colour under the zero alpha; a rectangle
// needs no change.
void mask_to_shape(RgbaRaster& picture, RegionShape shape) {
  if (shape != RegionShape::ellipse) return;
  for (std::uint32_t row = 0; row < picture.height; ++row) {
    for (std::uint32_t column = 0; column < picture.width; ++column) {
      if (!inside_ellipse(column, row, picture.width, picture.height)) {
        std::memset(picture.rgba.data() + offset(picture, column, row), 0, 4);
      }
    }
  }
}

}  // namespace lv_edit::region
