#pragma once
// The overlay picture made ready to be laid over a page: only the box that holds visible pixels (the
// drawn area, when it speaks for the picture, or found by reading every row), its colour and alpha
// planes compressed. Pure pixel work, apart from any document, so that it can go on for all pages at
// once on other threads while the document is worked on.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "lv_pdf/drawn_area.hpp"
#include "lv_pdf/edit.hpp"
#include "lv_pdf/geometry.hpp"

namespace lv_pdf {

// The smallest box of overlay pixels outside which every pixel is transparent; none when all are.
// `page_index` (zero-based) names the page in the error of a buffer shorter than the picture's size.
std::expected<std::optional<DrawnArea::Box>, PdfError> visible_box(const Overlay& overlay,
                                                                   std::size_t page_index);

// Room for the planes before they are compressed, reused from one overlay to the next on a thread: fresh
// memory for each page-sized plane costs more in page faults than compressing it.
struct PlaneRoom {
  std::vector<std::uint8_t> rgb, alpha;
};

struct CompressedPlanes {
  std::string rgb;    // zlib, 3 bytes per pixel of the box
  std::string alpha;  // zlib, 1 byte per pixel of the box
};

// `box` must be a box of at least one pixel within the picture.
std::expected<CompressedPlanes, PdfError> compressed_planes(const Overlay& overlay, const DrawnArea::Box& box,
                                                            PlaneRoom& room);

// The matrix that draws the box's image where that box lies in the whole picture placed by
// `placement`; for a box of the whole picture it is the placement's own.
Placement box_placement(const Placement& placement, const DrawnArea::Box& box);

}  // namespace lv_pdf
