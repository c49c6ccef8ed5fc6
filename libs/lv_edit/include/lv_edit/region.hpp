#pragma once
// Edits limited to a selection: a rectangle, or the ellipse inscribed in it. The edit runs on a cut-out
// and its result is pasted back over the same place; the rest of the picture stays as it was.

#include <cstdint>
#include <expected>

#include "lv_base/json_read.hpp"
#include "lv_edit/context.hpp"
#include "lv_edit/op.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::region {

enum class RegionShape : std::uint8_t { rect, ellipse };

// "rect" or "ellipse", or a map of that one name to null.
lv_base::json::Status read_json(const lv_base::json::Json& v, RegionShape& out,
                                const lv_base::json::ReadContext& ctx);

// Whole pixels inside the picture, at least one each way.
struct PixelRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The smallest whole-pixel rectangle covering the selection, cut to a width × height picture. Invalid
// "region is not finite" or "region is empty".
std::expected<PixelRect, EditError> snap_region(std::uint32_t width, std::uint32_t height,
                                                const Rect& selection);

// Whether the centre of pixel (column, row) of a width × height block lies in the block's inscribed
// ellipse; a centre on the ellipse counts as inside.
bool inside_ellipse(std::uint32_t column, std::uint32_t row, std::uint32_t width, std::uint32_t height);

// Runs `op` on the selection's cut-out and pastes its result back into a copy of the picture: the
// whole rectangle, or only the pixels inside the ellipse. Coordinates in the operation's fields count
// from the cut-out's corner. An operation that changes the cut-out's size is refused.
EditResult apply_region_shaped(const RgbaRaster& picture, const EditOp& op, const Rect& selection,
                               RegionShape shape, std::uint64_t limit, const EditContext& context);

// With "ellipse", makes every pixel outside the ellipse inscribed in the picture transparent black;
// with "rect", leaves the picture alone.
void mask_to_shape(RgbaRaster& picture, RegionShape shape);

}  // namespace lv_edit::region
