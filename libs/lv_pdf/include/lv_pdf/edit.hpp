#pragma once
// Writes an edited copy of a PDF: each changed page either keeps its own content under a picture of the
// user's annotations, or becomes one JPEG picture; the page's links can be written anew either way. The
// output file appears only once the whole document is written; until then it keeps what it held.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "lv_pdf/drawn_area.hpp"
#include "lv_pdf/error.hpp"
#include "lv_pdf/links.hpp"
#include "lv_pdf/text.hpp"

namespace lv_pdf {

// The page keeps its content; `rgba` (straight alpha, rows top to bottom, at least width * height * 4
// bytes) is laid over the page's visible box as the viewer shows it, rotation included. With `crop`,
// only that part of the picture's area stays visible. Only the part of the picture that holds visible
// pixels is stored: `drawn` saves reading the whole picture to find it (see drawn_area.hpp).
struct Overlay {
  std::optional<PixelBox> crop;
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::vector<text::LineEdit> edits;  // lines retyped on this page, applied in order
  std::optional<DrawnArea> drawn;
};

// The page becomes `jpeg` (a complete three-component JPEG of `width` x `height` pixels, stored as it
// is), at the page's own scale: `page_width` is the pixel width of the whole page picture it was cut
// from, which spans the page's displayed width.
struct Raster {
  std::vector<std::uint8_t> jpeg;
  std::uint32_t width = 0, height = 0;
  std::uint32_t page_width = 0;
};

using PageChange = std::variant<Overlay, Raster>;

struct PageEdit {
  std::size_t index = 0;  // zero-based, in page order
  PageChange change;
  // Absent: the page's annotations stay as they are. Present, even empty: the page's links are replaced.
  std::optional<std::vector<links::LinkOut>> links;
};

// How the replacement of edited text lines went, summed over all pages. An edit is `in_place` only when
// every string that showed the old line was taken out of the file; a `covered` line may still hold the
// old text (or part of it) inside the file, under a rectangle in the paper colour. `lost_chars` counts
// characters of new text written as "?" because no font at hand could write them.
struct TextCounters {
  std::size_t tried = 0, in_place = 0, covered = 0, standard_font = 0, lost_chars = 0;
  bool operator==(const TextCounters&) const = default;
};

// Applies `edits` in order to the document at `source` and writes the result to `output` (which may be
// `source`). On any failure nothing is written to `output`.
std::expected<TextCounters, PdfError> write_edited(const std::filesystem::path& source,
                                                   const std::vector<PageEdit>& edits,
                                                   const std::filesystem::path& output);

}  // namespace lv_pdf
