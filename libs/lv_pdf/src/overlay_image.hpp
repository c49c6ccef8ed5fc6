#pragma once
// The overlay picture made ready to be laid over a page: only the part that holds visible pixels (the
// drawn area, when it speaks for the picture, or found by reading every row), its colour and alpha
// planes compressed. Pure pixel work, apart from any document, so that the overlays of all pages can be
// prepared at once on several threads.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "lv_pdf/edit.hpp"
#include "lv_pdf/geometry.hpp"

namespace lv_pdf {

struct PreparedOverlay {
  // The smallest box of overlay pixels (origin top-left) outside which every pixel is transparent.
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  std::string rgb;    // zlib, 3 bytes per pixel of the box
  std::string alpha;  // zlib, 1 byte per pixel of the box
};

// Room for the planes before they are compressed, reused from one overlay to the next on a thread: fresh
// memory for each page-sized plane costs more in page faults than compressing it.
struct PlaneRoom {
  std::vector<std::uint8_t> rgb, alpha;
};

// None when every pixel is transparent. `page_index` (zero-based) names the page in the error of a
// buffer shorter than the picture's size.
std::expected<std::optional<PreparedOverlay>, PdfError> prepare_overlay(const Overlay& overlay,
                                                                        std::size_t page_index,
                                                                        PlaneRoom& room);

// The matrix that draws the prepared box's image where that box lies in the whole picture placed by
// `placement`; for a box of the whole picture it is the placement's own.
Placement box_placement(const Placement& placement, const PreparedOverlay& box);

}  // namespace lv_pdf
