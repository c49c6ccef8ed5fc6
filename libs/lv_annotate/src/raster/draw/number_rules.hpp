#pragma once
// How the painters read the numbers of an annotation: coordinates held to ten million pixels, lengths
// that count only when positive, boxes that must be finite and not negative.

#include <optional>
#include <vector>

#include "../op.hpp"
#include "../path.hpp"
#include "lv_annotate/geometry.hpp"

namespace lv_annotate::raster {

inline constexpr double kCoordinateLimit = 10'000'000;

bool finite(const model::Point& p);
float coordinate(double v);
Vec2 coordinates(const model::Point& p);
// Finite and, held to the coordinate limit, greater than 0 (however small).
bool counts_as_positive(double length);
// The width of a stroke that counts, held to the stroker's limit.
float stroke_width(double width);
// A box from bounds: none when a value is not finite or the width or height is negative as a float.
std::optional<Bounds> box_from(const model::Rect& bounds);
// Points with both coordinates finite, held to the coordinate limit; the others are dropped.
std::vector<Vec2> finite_points(const std::vector<model::Point>& points);

}  // namespace lv_annotate::raster
