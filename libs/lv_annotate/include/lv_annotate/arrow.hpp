#pragma once
// The geometry of an arrow annotation, in canvas pixels: its centre curve (a circular arc through the
// via point, or a quadratic curve), the centre line as points, and the filled outline of an arrow with
// a head: a shaft thickening from a rounded tail into a swept-back head with a sharp tip.

#include <array>
#include <optional>
#include <vector>

#include "lv_annotate/geometry.hpp"

namespace lv_annotate::arrow {

using model::Point;

// The centre curve of one arrow, from `start` (t = 0) to `end` (t = 1).
struct Curve {
  static constexpr int kChords = 64;

  bool arc = false;
  Point control;           // quadratic only
  Point centre;            // arc only
  double radius = 0;       // arc only
  double start_angle = 0;  // arc only: angle of `start` seen from `centre`, radians
  double sweep = 0;        // arc only: signed angle from `start` to `end`, in [-2π, 2π)
  Point start;
  Point end;
  // lengths[k]: the length from t = 0 to t = k/64 along 64 chords; lengths[64] is the curve's length.
  std::array<double, kChords + 1> lengths{};

  // Without a via point, the straight segment; with one nearly in line with start and end, a quadratic
  // through it at t = 1/2; otherwise the arc of the circle through all three. Inputs are finite.
  Curve(const std::optional<Point>& via, Point start, Point end);

  double length() const { return lengths[kChords]; }
  Point point_at(double t) const;
  // The point at distance `s` along the curve and `offset` along the normal there; behind the start
  // (s < 0) the curve continues straight, past the end it extrapolates.
  Point map(double s, double offset) const;

 private:
  Point tangent_at(double t) const;
};

inline constexpr std::size_t kCentrelinePoints = 33;
inline constexpr std::size_t kOutlinePoints = 102;

// 33 points evenly spaced in the curve's parameter; none when a coordinate is not finite or the curve
// is shorter than one pixel.
std::optional<std::vector<Point>> arrow_centreline(const std::optional<Point>& via, Point start, Point end);

// The closed outline (102 points, the last joined back to the first) of an arrow with a head for a
// stroke width; none when a coordinate or the width is not finite, or the curve is shorter than a pixel.
std::optional<std::vector<Point>> arrow_outline(const std::optional<Point>& via, Point start, Point end,
                                                double width);

}  // namespace lv_annotate::arrow
