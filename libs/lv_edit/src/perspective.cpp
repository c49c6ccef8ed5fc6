/*
 * Straightens a four-cornered region of a picture into an upright rectangle. The corners are
 * checked first, the output size comes from the side lengths, and a projective map from the unit
 * square to the quad is solved once. Each output pixel centre is then sent through that map into
 * the picture, where the sixteen source pixels around it are blended with cubic weights. Output
 * rows do not depend on each other, so bands share one read-only map and write separate bytes.
 */
#include "lv_edit/perspective.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "resample.hpp"

namespace lv_edit::perspective {
namespace {

constexpr std::string_view kNotConvex = "quad must be convex and non-degenerate";

// The projective map from the unit square onto the quadrilateral: (0,0) to p0, (1,0) to p1, (1,1) to p2
// and (0,1) to p3.
struct Homography {
  double a, b, c, d, e, f, g, h;
};

// The ninth coefficient is fixed at 1, which leaves eight unknowns for eight corner coordinates.
// For a parallelogram `dx3` and `dy3` are zero, so g and h vanish and the map is affine.
std::expected<Homography, EditError> square_to_quad(const std::array<Point, 4>& p) {
  const double dx1 = p[1].x - p[2].x, dx2 = p[3].x - p[2].x, dx3 = p[0].x - p[1].x + p[2].x - p[3].x;
  const double dy1 = p[1].y - p[2].y, dy2 = p[3].y - p[2].y, dy3 = p[0].y - p[1].y + p[2].y - p[3].y;
  // The cross product of the two edges meeting at p2; it is near zero when they are parallel or
  // one has no length, and g and h could not be solved.
  const double den = dx1 * dy2 - dx2 * dy1;
  if (std::abs(den) < 1e-12) return std::unexpected(EditError::invalid(std::string(kNotConvex)));
  const double g = (dx3 * dy2 - dx2 * dy3) / den;
  const double h = (dx1 * dy3 - dx3 * dy1) / den;
  // The g and h terms cancel the divisor at the corners: at u = 1, v = 0 the x value is (a + c) /
  // (g + 1) = p1.x * (1 + g) / (1 + g) = p1.x.
  const Homography map{p[1].x - p[0].x + g * p[1].x,
                       p[3].x - p[0].x + h * p[3].x,
                       p[0].x,
                       p[1].y - p[0].y + g * p[1].y,
                       p[3].y - p[0].y + h * p[3].y,
                       p[0].y,
                       g,
                       h};
  // Corners near the range of a double overflow here, and the map would send pixels nowhere.
  for (double parameter : {map.a, map.b, map.c, map.d, map.e, map.f, map.g, map.h}) {
    // This also stops a NaN `den`, which passes the earlier test because comparisons with NaN are
    // false.
    if (!std::isfinite(parameter)) return std::unexpected(EditError::invalid(std::string(kNotConvex)));
  }
  return map;
}

// A side length rounded to whole pixels, at least one.
std::uint64_t side(double length) {
  // Clamping comes before the cast because converting an out-of-range or infinite double to an
  // integer is undefined. The upper limit also lets the caller narrow the result to 32 bits
  // without loss.
  return static_cast<std::uint64_t>(std::clamp(std::round(length), 1.0, 4294967295.0));
}

// Catmull-Rom weights of the taps at −1, 0, +1 and +2 around a fraction t.
std::array<float, 4> cubic_weights(float t) {
  // The four weights sum to 1. At t = 0 they are 0, 1, 0, 0, which reproduces the source pixel; at
  // t = 0.5 they are −0.0625, 0.5625, 0.5625, −0.0625.
  const float t2 = t * t;
  const float t3 = t2 * t;
  return {-0.5f * t3 + t2 - 0.5f * t, 1.5f * t3 - 2.5f * t2 + 1.0f, -1.5f * t3 + 2.0f * t2 + 0.5f * t,
          0.5f * t3 - 0.5f * t2};
}

// Holds only references, so the picture, the output and the map must outlive it. `row` is const
// yet writes through `out_`; concurrent calls must use different rows.
class Sampler {
 public:
  Sampler(const RgbaRaster& source, RgbaRaster& out, const Homography& map)
      : source_(source), out_(out), map_(map) {}

  void row(std::uint32_t y) const {
    std::uint8_t* to = out_.rgba.data() + std::size_t{y} * out_.width * 4;
    for (std::uint32_t x = 0; x < out_.width; ++x) pixel(x, y, to + std::size_t{x} * 4);
  }

 private:
  void pixel(std::uint32_t xo, std::uint32_t yo, std::uint8_t* out) const {
    // The half steps to the pixel centre: an output 4 wide samples u = 0.125, 0.375, 0.625 and
    // 0.875.
    const double u = (xo + 0.5) / out_.width;
    const double v = (yo + 0.5) / out_.height;
    const double q = map_.g * u + map_.h * v + 1;
    // Source pixel centres lie at whole numbers; points beyond the picture sample its border.
    const double sx =
        std::clamp((map_.a * u + map_.b * v + map_.c) / q - 0.5, -1.0, static_cast<double>(source_.width));
    const double sy =
        std::clamp((map_.d * u + map_.e * v + map_.f) / q - 0.5, -1.0, static_cast<double>(source_.height));
    const double x0 = std::floor(sx);
    const double y0 = std::floor(sy);
    const std::array<float, 4> wx = cubic_weights(static_cast<float>(sx - x0));
    const std::array<float, 4> wy = cubic_weights(static_cast<float>(sy - y0));
    // The clamp above keeps this cast in range even for quads far outside the picture.
    const auto x_base = static_cast<std::int64_t>(x0);
    const auto y_base = static_cast<std::int64_t>(y0);
    const std::int64_t last_column = std::int64_t{source_.width} - 1;
    const std::int64_t last_row = std::int64_t{source_.height} - 1;
    float alpha = 0;
    float colour[3] = {0, 0, 0};
    for (int j = 0; j < 4; ++j) {
      const std::int64_t r = std::clamp<std::int64_t>(y_base + j - 1, 0, last_row);
      const std::uint8_t* source_row = source_.rgba.data() + static_cast<std::size_t>(r) * source_.width * 4;
      for (int i = 0; i < 4; ++i) {
        const std::int64_t c = std::clamp<std::int64_t>(x_base + i - 1, 0, last_column);
        const std::uint8_t* p = source_row + static_cast<std::size_t>(c) * 4;
        const float weight = wx[i] * wy[j];
        const float a = p[3];
        alpha += weight * a;
        // Colour is weighted by alpha so that transparent pixels do not bleed their hidden colour
        // into the result. The outer weights can be negative, so the sums may leave 0 … 255.
        for (int k = 0; k < 3; ++k) colour[k] += weight * (a / 255.0f) * static_cast<float>(p[k]);
      }
    }
    resample::store_straight(colour[0], colour[1], colour[2], alpha, out);
  }

  const RgbaRaster& source_;
  RgbaRaster& out_;
  const Homography& map_;
};

}  // namespace

std::expected<void, EditError> validate(const std::array<Point, 4>& quad) {
  for (const Point& p : quad) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
      return std::unexpected(EditError::invalid("quad has non-finite coordinates"));
  }
  // Each corner must turn the same way, and clearly so.
  int left_turns = 0;
  int right_turns = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const Point& p0 = quad[i];
    const Point& p1 = quad[(i + 1) % 4];
    const Point& p2 = quad[(i + 2) % 4];
    // The cross product of two successive edges, whose sign tells the direction of the turn.
    // Either winding is accepted; repeated or collinear corners give 0 and count for neither side,
    // and a self-crossing quad turns both ways.
    const double turn = (p1.x - p0.x) * (p2.y - p1.y) - (p1.y - p0.y) * (p2.x - p1.x);
    left_turns += turn > 1e-9 ? 1 : 0;
    right_turns += turn < -1e-9 ? 1 : 0;
  }
  if (left_turns != 4 && right_turns != 4)
    return std::unexpected(EditError::invalid(std::string(kNotConvex)));
  return {};
}

EditResult perspective(const RgbaRaster& picture, const std::array<Point, 4>& quad, std::uint64_t limit,
                       const EditContext& context) {
  if (auto valid = validate(quad); !valid) return std::unexpected(valid.error());
  const auto length = [](const Point& from, const Point& to) {
    return std::hypot(to.x - from.x, to.y - from.y);
  };
  // The longer of two opposite sides decides, so a top of 100 and a bottom of 140 give a width of
  // 140.
  const std::uint64_t width = side(std::max(length(quad[0], quad[1]), length(quad[3], quad[2])));
  const std::uint64_t height = side(std::max(length(quad[0], quad[3]), length(quad[1], quad[2])));
  // Must come before the output raster is allocated, as a large quad can ask for a huge one.
  if (auto fits = check_pixel_limit(width, height, limit); !fits) return std::unexpected(fits.error());
  auto map = square_to_quad(quad);
  if (!map) return std::unexpected(map.error());
  // A picture without pixels has nothing to sample.
  if (picture.width == 0 || picture.height == 0) return std::unexpected(EditError::invalid("image is empty"));

  RgbaRaster out = blank_result(context, static_cast<std::uint32_t>(width),
                                static_cast<std::uint32_t>(height), "Perspective");
  const Sampler sampler(picture, out, *map);
  // With one row per band, progress and cancellation are handled after each row.
  auto done = run_bands(context, out.height, 1, "Perspective", [&](std::uint32_t first, std::uint32_t end) {
    for (std::uint32_t y = first; y < end; ++y) sampler.row(y);
  });
  if (!done) return std::unexpected(done.error());
  return EditOutput{std::move(out), {fmt::format("Perspective corrected to {}x{}.", width, height)}};
}

}  // namespace lv_edit::perspective
