/*
 * Turns an arrow's start, end and optional via point into points along its middle or a closed
 * polygon. Curve fits an arc of a circle or a quadratic and tabulates its length over short
 * chords. The outline is first laid out along a straight axis as (distance, offset) pairs, and
 * only then bent onto the curve by Curve::map. Both entry points get their curve from curve_for
 * and return nothing when it refuses the input.
 */
#include "lv_annotate/arrow.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lv_annotate::arrow {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(double k, Point p) { return {k * p.x, k * p.y}; }
double norm(Point p) { return std::hypot(p.x, p.y); }
// A quarter turn of the tangent: (1, 0) gives (0, 1). The sign of every offset in this file refers
// to this side.
Point normal_of(Point tangent) { return {-tangent.y, tangent.x}; }

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The angle reduced into [0, 2π).
double positive_angle(double a) {
  // fmod keeps the sign of its first argument: -π/2 stays -π/2 and needs the full turn added to
  // become 3π/2.
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

// Builds the curve, or nothing when the inputs cannot make an arrow of at least one pixel.
std::optional<Curve> curve_for(const std::optional<Point>& via, Point start, Point end) {
  if (!finite(start) || !finite(end) || (via && !finite(*via))) return std::nullopt;
  Curve curve(via, start, end);
  // Finite points can still overflow while the curve is computed, so the length is tested as well.
  if (!std::isfinite(curve.length()) || curve.length() < 1) return std::nullopt;
  return curve;
}

}  // namespace

// The shape must be settled before the length table is filled, since point_at reads `arc`,
// `control` and the arc's fields.
Curve::Curve(const std::optional<Point>& via, Point start_point, Point end_point)
    : start(start_point), end(end_point) {
  // With the control point halfway, the quadratic is the straight line from start to end; this is
  // the case without a via point.
  const Point mid = 0.5 * (start + end);
  control = mid;
  if (via) {
    const Point v = *via;
    // c is the longest side of the triangle and |d| is four times its area, or 2·c·h for the
    // height h over that side. The test below thus means h < 0.0005·c: on a side of 1000 pixels, a
    // via point less than half a pixel off counts as in line. It also keeps the divisions by d
    // away from zero.
    const double c = std::max({norm(v - start), norm(end - start), norm(end - v)});
    const double d = 2 * (start.x * (v.y - end.y) + v.x * (end.y - start.y) + end.x * (start.y - v.y));
    if (c <= 0 || 0.001 * c * c > std::abs(d)) {
      // Nearly in line: a quadratic that passes through the via point at t = 1/2.
      control = 2.0 * v - mid;
    } else {
      const double s2 = start.x * start.x + start.y * start.y;
      const double v2 = v.x * v.x + v.y * v.y;
      const double e2 = end.x * end.x + end.y * end.y;
      arc = true;
      centre = {(s2 * (v.y - end.y) + v2 * (end.y - start.y) + e2 * (start.y - v.y)) / d,
                (s2 * (end.x - v.x) + v2 * (start.x - end.x) + e2 * (v.x - start.x)) / d};
      radius = norm(start - centre);
      start_angle = std::atan2(start.y - centre.y, start.x - centre.x);
      // Both angles count from the start in the direction of growing angle. With the via at 90°
      // and the end at 180° the sweep is +180°; with the via at 270° it is 180° - 360° = -180°.
      const double to_via = positive_angle(std::atan2(v.y - centre.y, v.x - centre.x) - start_angle);
      const double to_end = positive_angle(std::atan2(end.y - centre.y, end.x - centre.x) - start_angle);
      // Go the way that meets the via point before the end.
      sweep = to_via < to_end ? to_end : to_end - kTwoPi;
    }
  }
  lengths[0] = 0;
  Point previous = start;
  for (int k = 1; k <= kChords; ++k) {
    const Point p = point_at(static_cast<double>(k) / kChords);
    lengths[k] = lengths[k - 1] + norm(p - previous);
    previous = p;
  }
}

Point Curve::point_at(double t) const {
  if (arc) {
    const double theta = start_angle + t * sweep;
    return centre + radius * Point{std::cos(theta), std::sin(theta)};
  }
  return (1 - t) * (1 - t) * start + 2 * t * (1 - t) * control + t * t * end;
}

// A unit vector in the direction of travel, hence the flip for a negative sweep.
Point Curve::tangent_at(double t) const {
  if (arc) {
    const double theta = start_angle + t * sweep;
    const Point tangent{-std::sin(theta), std::cos(theta)};
    return sweep < 0 ? -1.0 * tangent : tangent;
  }
  const Point derivative = 2 * (1 - t) * (control - start) + 2 * t * (end - control);
  // The derivative vanishes where the control point falls on an end of the curve. The chord, then
  // a fixed direction, stand in, so there is no division by zero.
  if (const double n = norm(derivative); n >= 1e-9) return (1 / n) * derivative;
  if (const double n = norm(end - start); n > 0) return (1 / n) * (end - start);
  return {1, 0};
}

// Takes a distance along the curve and a sideways offset. Below zero the curve is continued
// straight along its first tangent, which is where the rounded tail lies.
Point Curve::map(double s, double offset) const {
  if (s < 0) {
    const Point tangent = tangent_at(0);
    return start + s * tangent + offset * normal_of(tangent);
  }
  // The last chord is the default: a distance just past the end, from rounding, gets a fraction
  // slightly above 1 instead of finding no chord.
  int k = kChords - 1;
  for (int i = 0; i < kChords; ++i) {
    if (lengths[i] <= s && s <= lengths[i + 1]) {
      k = i;
      break;
    }
  }
  const double span = lengths[k + 1] - lengths[k];
  const double fraction = span > 0 ? (s - lengths[k]) / span : 0;
  const double t = (k + fraction) / kChords;
  return point_at(t) + offset * normal_of(tangent_at(t));
}

std::optional<std::vector<Point>> arrow_centreline(const std::optional<Point>& via, Point start, Point end) {
  const auto curve = curve_for(via, start, end);
  if (!curve) return std::nullopt;
  std::vector<Point> points;
  points.reserve(kCentrelinePoints);
  // Dividing by one less than the count puts the first point on the start and the last on the end.
  // Steps are even in t, not necessarily in distance.
  for (std::size_t i = 0; i < kCentrelinePoints; ++i) {
    points.push_back(curve->point_at(static_cast<double>(i) / (kCentrelinePoints - 1)));
  }
  return points;
}

std::optional<std::vector<Point>> arrow_outline(const std::optional<Point>& via, Point start, Point end,
                                                double width) {
  if (!std::isfinite(width)) return std::nullopt;
  const auto curve = curve_for(via, start, end);
  if (!curve) return std::nullopt;

  const double length = curve->length();
  const double w = std::max(width, 0.0);
  // For width 5 and length 100 the head is max(18, 12) = 18 long and 8.64 to each side, the shaft
  // 2.5 to each side, the tail radius 0.75, the notch at 86.5 and the barb at 82. On a length of
  // 20 the cap of 0.6 gives a head of 12.
  const double head_length = std::min(std::max(3.6 * w, 12.0), 0.6 * length);
  const double head_half_width = 0.48 * head_length;
  const double shaft_half_width = std::min(0.5 * w, 0.8 * head_half_width);
  const double tail_radius = std::min(std::max(0.15 * w, 0.5), shaft_half_width);
  const double notch = length - 0.75 * head_length;  // where the shaft ends
  const double barb = length - head_length;

  // One side of the arrow as (distance along, offset) pairs: shaft, neck to the barb, flank to the tip.
  const auto side = [&](double sigma) {
    std::vector<Point> out;
    constexpr int kShaftSteps = 32;
    for (int i = 0; i <= kShaftSteps; ++i) {
      const double f = static_cast<double>(i) / kShaftSteps;
      out.push_back({f * notch, sigma * (tail_radius + (shaft_half_width - tail_radius) * std::pow(f, 0.7))});
    }
    const auto quadratic = [](Point a, Point c, Point b, double t) {
      return (1 - t) * (1 - t) * a + 2 * t * (1 - t) * c + t * t * b;
    };
    const Point neck_start{notch, sigma * shaft_half_width};
    const Point neck_control{notch - 0.05 * head_length, sigma * (shaft_half_width + head_half_width) / 2};
    const Point barb_point{barb, sigma * head_half_width};
    // The end points are left out because the shaft loop has already added the first and the next
    // line adds the barb.
    for (int i = 1; i <= 7; ++i) out.push_back(quadratic(neck_start, neck_control, barb_point, i / 8.0));
    out.push_back(barb_point);
    const Point flank_control{length - 0.5 * head_length, 0.56 * sigma * head_half_width};
    const Point tip{length, 0};
    for (int i = 1; i <= 7; ++i) out.push_back(quadratic(barb_point, flank_control, tip, i / 8.0));
    return out;
  };

  // The order makes one closed walk: tail to tip on one side, the tip once, back along the other
  // side, then round the tail.
  std::vector<Point> polygon = side(+1);
  polygon.push_back({length, 0});
  const std::vector<Point> other = side(-1);
  polygon.insert(polygon.end(), other.rbegin(), other.rend());
  // The walk arrives at the tail at 270° and closes at 90°, so these five points fill the half
  // circle behind the start, where the distance is negative.
  for (double degrees : {240.0, 210.0, 180.0, 150.0, 120.0}) {
    const double phi = degrees * std::numbers::pi / 180;
    polygon.push_back({tail_radius * std::cos(phi), tail_radius * std::sin(phi)});
  }
  for (Point& p : polygon) p = curve->map(p.x, p.y);
  return polygon;
}

}  // namespace lv_annotate::arrow
