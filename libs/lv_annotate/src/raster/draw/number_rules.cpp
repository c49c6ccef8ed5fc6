/*
 * Turns an annotation's doubles into the floats that painters compute with. Clamping tames
 * infinities but not not-a-number, so finiteness has to be tested before a value is converted.
 */
#include "number_rules.hpp"

#include <algorithm>
#include <cmath>

namespace lv_annotate::raster {

bool finite(const model::Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

float coordinate(double v) { return static_cast<float>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit)); }

Vec2 coordinates(const model::Point& p) { return {coordinate(p.x), coordinate(p.y)}; }

bool counts_as_positive(double length) {
  return std::isfinite(length) && std::clamp(length, -kCoordinateLimit, kCoordinateLimit) > 0;
}

float stroke_width(double width) { return std::min(static_cast<float>(width), kMaxStrokeWidth); }

std::optional<Bounds> box_from(const model::Rect& bounds) {
  if (!std::isfinite(bounds.x) || !std::isfinite(bounds.y) || !std::isfinite(bounds.width) ||
      !std::isfinite(bounds.height)) {
    return std::nullopt;
  }
  const float width = coordinate(bounds.width);
  const float height = coordinate(bounds.height);
  // Tested after narrowing: a width of -1e-60 becomes negative zero and passes.
  if (width < 0 || height < 0) return std::nullopt;
  const float left = coordinate(bounds.x);
  const float top = coordinate(bounds.y);
  // Position and width are limited separately, so the right edge can reach 20,000,000.
  return Bounds{left, top, left + width, top + height};
}

std::vector<Vec2> finite_points(const std::vector<model::Point>& points) {
  std::vector<Vec2> out;
  out.reserve(points.size());
  for (const model::Point& p : points) {
    // Dropping points shortens the list; a caller that must refuse them can compare the counts.
    if (finite(p)) out.push_back(coordinates(p));
  }
  return out;
}

}  // namespace lv_annotate::raster
