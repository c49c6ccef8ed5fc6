/*
 * Turns a picture by any angle, positive being clockwise on screen, in one resampling pass. The
 * result's size is worked out and checked before its pixels are allocated. Each output pixel is
 * then traced back to a place in the source and blended from the four pixels around it. The fill
 * mode decides both the size and what a tap beyond the border yields: "expand" grows the canvas
 * and leaves the uncovered part transparent, while "crop" shrinks it to fit inside the turned
 * picture.
 */
#include "lv_edit/angle.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

#include "resample.hpp"

namespace lv_edit::angle {
namespace {

constexpr std::uint32_t kBandRows = 32;

struct Size {
  std::uint64_t width;
  std::uint64_t height;
};

// The result's size comes from the whole quarter turns and the small remainder left over, so a picture
// turned by 90° ± a little keeps its turned aspect.
Size result_size(std::uint32_t width, std::uint32_t height, float degrees, AngleFill fill) {
  const double turns = static_cast<double>(degrees) / 90.0;
  const double whole = std::trunc(turns);
  // A remainder of exactly 45° counts toward zero.
  const double q = std::abs(turns - whole) == 0.5 ? whole : std::round(turns);
  const double rem = static_cast<double>(degrees) - 90.0 * q;
  const double phi = std::abs(rem) * std::numbers::pi / 180.0;
  const double c = std::cos(phi);
  const double s = std::sin(phi);
  // An odd number of quarter turns swaps the sides. A negative q works too, since the remainder of
  // -1 is -1 and not 0.
  const bool odd = std::fmod(q, 2.0) != 0.0;
  const double w = odd ? height : width;
  const double h = odd ? width : height;
  constexpr double kSlack = 1e-6;  // keeps an exact side from rounding one pixel up or down
  if (fill == AngleFill::expand) {
    // The bounding box of the turned picture: 100 × 100 at 45° needs 141.42 each way and becomes
    // 142 × 142.
    return {static_cast<std::uint64_t>(std::ceil(w * c + h * s - kSlack)),
            static_cast<std::uint64_t>(std::ceil(w * s + h * c - kSlack))};
  }
  // The largest k for which a k·w by k·h rectangle, turned by phi, still fits in w by h. For 100 ×
  // 100 at 45° it is 0.7071, giving 70 × 70. A very thin picture could floor to 0, hence the
  // minimum of 1.
  const double k = std::min(w / (w * c + h * s), h / (w * s + h * c));
  return {std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::floor(k * w + kSlack))),
          std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::floor(k * h + kSlack)))};
}

// Samples output rows [first, end) from the source turned through the whole angle at once.
class Sampler {
 public:
  Sampler(const RgbaRaster& source, RgbaRaster& out, float degrees, AngleFill fill)
      : source_(source), out_(out), fill_(fill) {
    const double theta = static_cast<double>(degrees) * std::numbers::pi / 180.0;
    cos_ = std::cos(theta);
    sin_ = std::sin(theta);
  }

  void rows(std::uint32_t first, std::uint32_t end) const {
    for (std::uint32_t y = first; y < end; ++y) {
      std::uint8_t* row = out_.rgba.data() + std::size_t{y} * out_.width * 4;
      for (std::uint32_t x = 0; x < out_.width; ++x) pixel(x, y, row + std::size_t{x} * 4);
    }
  }

 private:
  void pixel(std::uint32_t x, std::uint32_t y, std::uint8_t* out) const {
    // Offsets run from the centre of the output to the centre of the pixel, hence the 0.5. The
    // inverse turn then leads to the source: at 90° a point right of the centre reads from above
    // it.
    const double fx = x + 0.5 - out_.width / 2.0;
    const double fy = y + 0.5 - out_.height / 2.0;
    const double sx = cos_ * fx + sin_ * fy + source_.width / 2.0 - 0.5;
    const double sy = -sin_ * fx + cos_ * fy + source_.height / 2.0 - 0.5;
    const double col0 = std::floor(sx);
    const double row0 = std::floor(sy);
    // Narrowing to float absorbs tiny errors of the turn: a fraction a hair below 1 becomes
    // exactly 1, and the taps on the other side then weigh 0.
    const auto ax = static_cast<float>(sx - col0);
    const auto ay = static_cast<float>(sy - row0);
    float sum[4] = {0, 0, 0, 0};
    const struct {
      double column, row;
      float weight;
    } taps[4] = {{col0, row0, (1 - ax) * (1 - ay)},
                 {col0 + 1, row0, ax * (1 - ay)},
                 {col0, row0 + 1, (1 - ax) * ay},
                 {col0 + 1, row0 + 1, ax * ay}};
    for (const auto& tap : taps) {
      if (tap.weight == 0.0f) continue;
      const std::uint8_t* p = source_pixel(tap.column, tap.row);
      // A missing tap adds neither colour nor alpha and the other weights are not scaled up, so
      // the edges of an expanded picture fade out softly.
      if (p == nullptr) continue;
      const float alpha = p[3];
      // Colour is weighted by alpha so that transparent neighbours do not tint the blend. Half of
      // an opaque 200 beside a transparent pixel sums to 100 with alpha 127.5, still a colour of
      // 200.
      for (int c = 0; c < 3; ++c) sum[c] += static_cast<float>(p[c]) * tap.weight * alpha / 255.0f;
      sum[3] += tap.weight * alpha;
    }
    resample::store_straight(sum[0], sum[1], sum[2], sum[3], out);
  }

  // "crop" repeats the border outward; under "expand" nothing lies outside the picture.
  const std::uint8_t* source_pixel(double column, double row) const {
    // The source must have at least one pixel, or the clamp bounds would be reversed; rotate_angle
    // refuses empty pictures first. The bounds are applied before the casts below, as a negative
    // double cannot be converted to an unsigned index.
    const double last_column = source_.width - 1.0;
    const double last_row = source_.height - 1.0;
    if (fill_ == AngleFill::expand) {
      if (column < 0 || row < 0 || column > last_column || row > last_row) return nullptr;
    } else {
      column = std::clamp(column, 0.0, last_column);
      row = std::clamp(row, 0.0, last_row);
    }
    const std::size_t index =
        static_cast<std::size_t>(row) * source_.width + static_cast<std::size_t>(column);
    return source_.rgba.data() + index * 4;
  }

  const RgbaRaster& source_;
  RgbaRaster& out_;
  AngleFill fill_;
  double cos_ = 1;
  double sin_ = 0;
};

}  // namespace

EditResult rotate_angle(const RgbaRaster& picture, float degrees, AngleFill fill, std::uint64_t limit,
                        const EditContext& context) {
  if (!std::isfinite(degrees) || std::abs(degrees) > 360.0f)
    return std::unexpected(EditError::invalid("the angle must be between -360 and 360 degrees"));
  if (picture.width == 0 || picture.height == 0) return std::unexpected(EditError::invalid("image is empty"));

  const Size size = result_size(picture.width, picture.height, degrees, fill);
  constexpr std::uint64_t kMaxSide = std::numeric_limits<std::uint32_t>::max();
  // Sides are computed in 64 bits and must fit 32 before the narrowing casts below.
  if (size.width > kMaxSide || size.height > kMaxSide)
    return std::unexpected(EditError::too_large(size.width, size.height, limit));
  if (auto fits = check_pixel_limit(size.width, size.height, limit); !fits)
    return std::unexpected(fits.error());
  // Only an angle of 0 is copied outright; 360 keeps the size but still goes through the sampler.
  if (degrees == 0.0f) return EditOutput{picture, {}};

  RgbaRaster out = blank_result(context, static_cast<std::uint32_t>(size.width),
                                static_cast<std::uint32_t>(size.height), "Rotate");
  const Sampler sampler(picture, out, degrees, fill);
  auto done = run_bands(context, out.height, kBandRows, "Rotate",
                        [&](std::uint32_t first, std::uint32_t end) { sampler.rows(first, end); });
  if (!done) return std::unexpected(done.error());
  return EditOutput{std::move(out), {}};
}

}  // namespace lv_edit::angle
