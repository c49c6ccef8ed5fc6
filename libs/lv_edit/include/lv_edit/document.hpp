#pragma once
// Finding a sheet of paper (a page, a card, a receipt) in a photo: its four corners, in the order the
// perspective correction takes them. Reading the picture changes nothing.

#include <array>
#include <optional>

#include "lv_edit/op.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit {

struct DocumentCorners {
  // In picture pixels, within 0 … width and 0 … height: the top-left-most corner first, then clockwise
  // on screen. For an upright sheet: top-left, top-right, bottom-right, bottom-left.
  std::array<Point, 4> corners{};
  float confidence = 0;  // the share of the outline that lies on edges: 0.5 … 1
  friend bool operator==(const DocumentCorners&, const DocumentCorners&) = default;
};

// The best-supported large quadrilateral outlined by edges, or nothing. Never fails; works on a grey copy
// of at most 1024 pixels a side, so its cost hardly grows with the picture.
std::optional<DocumentCorners> detect_document(const RgbaRaster& picture);

}  // namespace lv_edit
