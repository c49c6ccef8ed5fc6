/*
 * Builds outlines from plain numbers for the painters to fill or stroke: a line through points and
 * a rectangle with rounded corners. Neither touches a canvas, and both return none when the input
 * cannot make a path.
 */
#include "paths.hpp"

#include <algorithm>
#include <cmath>

namespace lv_annotate::raster {

std::optional<Path> poly(const std::vector<Vec2>& points, bool close) {
  if (points.size() < 2) return std::nullopt;
  Path path;
  path.move_to(points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) path.line_to(points[i].x, points[i].y);
  if (close) path.close();
  return path;
}

std::optional<Path> rrect(float left, float top, float width, float height, float radius) {
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width) || !std::isfinite(height)) {
    return std::nullopt;
  }
  // fmin ignores a limit that is not a number.
  float r = std::fmin(std::fmin(radius, width / 2), height / 2);
  // The radius is at most half the shorter side: 100 by 20 with radius 25 gets 10. Negative or
  // not-a-number becomes 0, which takes the plain rectangle.
  r = std::isnan(r) ? 0.0f : std::max(r, 0.0f);
  if (r == 0) return Path::rectangle(left, top, width, height);
  const float right = left + width, bottom = top + height;
  // Each corner's control points lie k from the arc's ends, towards the corner, so one cubic
  // approximates a quarter circle.
  const float k = kQuarterCircleKappa * r;
  Path p;
  p.move_to(left + r, top);
  p.line_to(right - r, top);
  p.cubic_to(right - r + k, top, right, top + r - k, right, top + r);
  p.line_to(right, bottom - r);
  p.cubic_to(right, bottom - r + k, right - r + k, bottom, right - r, bottom);
  p.line_to(left + r, bottom);
  p.cubic_to(left + r - k, bottom, left, bottom - r + k, left, bottom - r);
  p.line_to(left, top + r);
  p.cubic_to(left, top + r - k, left + r - k, top, left + r, top);
  p.close();
  return p;
}

}  // namespace lv_annotate::raster
