/*
 * Cuts a rectangle given in fractional pixels out of a picture. The rectangle is put in order,
 * widened to whole pixels and clipped to the picture before anything is allocated, so the parallel
 * row copy needs no bounds tests of its own.
 */
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "lv_edit/transform.hpp"

namespace lv_edit::transform {
namespace {

// ⌊value⌋ or ⌈value⌉ of a finite double, clamped to 0 to `side`.
std::uint32_t clamp_to_side(double value, std::uint32_t side) {
  return static_cast<std::uint32_t>(std::clamp(value, 0.0, static_cast<double>(side)));
}

}  // namespace

EditResult crop(const RgbaRaster& picture, const Rect& rect, std::uint64_t limit) {
  // Must come before the conversion to integers: std::clamp lets NaN through, and casting NaN to
  // an integer is undefined.
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
      !std::isfinite(rect.height)) {
    return std::unexpected(EditError::invalid("crop rectangle is not finite"));
  }
  // A negative size extends to the left or upwards: x = 10 with width -4 covers 6 to 10.
  const double x0 = rect.x + std::min(rect.width, 0.0);
  const double y0 = rect.y + std::min(rect.height, 0.0);
  const double x1 = x0 + std::abs(rect.width);
  const double y1 = y0 + std::abs(rect.height);
  // Rounding goes outwards, so a partly covered pixel is kept: x = 1.2 with width 2.5 ends at 3.7
  // and gives columns 1 to 3.
  const std::uint32_t left = clamp_to_side(std::floor(x0), picture.width);
  const std::uint32_t top = clamp_to_side(std::floor(y0), picture.height);
  const std::uint32_t right = clamp_to_side(std::ceil(x1), picture.width);
  const std::uint32_t bottom = clamp_to_side(std::ceil(y1), picture.height);
  if (right <= left || bottom <= top) return std::unexpected(EditError::invalid("crop rectangle is empty"));

  RgbaRaster out;
  out.width = right - left;
  out.height = bottom - top;
  if (auto fits = check_pixel_limit(out.width, out.height, limit); !fits)
    return std::unexpected(fits.error());
  out.rgba.assign(out.pixel_count() * 4, 0);
  const std::size_t row_bytes = std::size_t{out.width} * 4;
  tbb::parallel_for(std::uint32_t{0}, out.height, [&](std::uint32_t j) {
    const std::uint8_t* from = picture.rgba.data() + (std::size_t{top + j} * picture.width + left) * 4;
    std::memcpy(out.rgba.data() + j * row_bytes, from, row_bytes);
  });
  return EditOutput{std::move(out), {}};
}

}  // namespace lv_edit::transform
