#pragma once
// Straightening a quadrilateral of the picture, such as a photographed sheet of paper, into an upright
// rectangle.

#include <array>
#include <cstdint>
#include <expected>

#include "lv_edit/context.hpp"
#include "lv_edit/op.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::perspective {

// Refuses corners that are not finite, and quadrilaterals that are concave, self-crossing or collapsed.
// Both windings pass.
std::expected<void, EditError> validate(const std::array<Point, 4>& quad);

// Maps the corners top-left, top-right, bottom-right, bottom-left onto the corners of a new picture as
// wide as the longer of the top and bottom sides and as high as the longer of the left and right sides.
// Where the quadrilateral reaches beyond the picture, the edge colours repeat.
EditResult perspective(const RgbaRaster& picture, const std::array<Point, 4>& quad, std::uint64_t limit,
                       const EditContext& context);

}  // namespace lv_edit::perspective
