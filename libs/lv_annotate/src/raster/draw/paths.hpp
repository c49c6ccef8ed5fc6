#pragma once
// Paths the painters share: polylines and rounded rectangles.

#include <optional>
#include <vector>

#include "../path.hpp"

namespace lv_annotate::raster {

// The polyline through the points, closed when asked; none for fewer than two points.
std::optional<Path> poly(const std::vector<Vec2>& points, bool close);

// A rectangle with corners rounded by `radius`, held to half the width and half the height; none when a
// value is not finite.
std::optional<Path> rrect(float left, float top, float width, float height, float radius);

}  // namespace lv_annotate::raster
