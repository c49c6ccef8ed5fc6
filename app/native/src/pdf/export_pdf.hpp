#pragma once
// The edited copy of a PDF: each changed page becomes either its own content under a picture of its
// annotations (overlay) or one JPEG picture (raster), and the page rewriter writes the whole document.
// Runs wholly on the calling thread, a worker of the blocking pool.

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>

#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/cmd_error.hpp"
#include "lv_base/json_read.hpp"
#include "pdf/page_spec.hpp"

namespace lv_app_lib::pdf {

// Where text replacement had to fall back, for the front end to tell the user.
struct PdfSaveNotes {
  std::size_t standard_font = 0;
  std::size_t covered = 0;
  std::size_t flattened_pages = 0;  // raster pages that carried line edits, burnt into their picture
  std::size_t lost_chars = 0;
  friend bool operator==(const PdfSaveNotes&, const PdfSaveNotes&) = default;
};

// {"standardFont", "covered", "flattenedPages", "lostChars"}, in that order.
lv_base::json::Json to_json(const PdfSaveNotes& notes);

// A failure on any page ends the export before the writer runs, so `out_path` keeps what it held.
std::expected<PdfSaveNotes, CmdError> export_pdf_impl(AppState& state, std::string_view source_path,
                                                      std::span<const PdfPageSpec> pages,
                                                      std::string_view out_path);

}  // namespace lv_app_lib::pdf
