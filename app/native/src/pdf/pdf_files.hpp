#pragma once
// The PDF view's files: the document's bytes for the front end to render, the rendered page pictures
// it hands back, and the edited document as a file to drag into another program. Each function runs on
// the calling thread (a worker of the blocking pool).

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "documents/drag_cache.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/cmd_error.hpp"
#include "pdf/page_spec.hpp"

namespace lv_app_lib::pdf {

// The largest PDF handed over whole.
inline constexpr std::uint64_t max_pdf_bytes = std::uint64_t{1} << 30;

// The whole file, when its name ends in ".pdf" (any case) and it holds at most max_pdf_bytes.
std::expected<std::string, CmdError> read_pdf_impl(std::string_view path);

// Stores `png` as the picture of page `index` of the PDF named `pdf` (the path text as the front end
// knows it; the PDF is never opened) and answers the stored file's path.
std::expected<std::string, CmdError> write_pdf_page_impl(std::string_view pdf, std::uint32_t index,
                                                         std::span<const std::uint8_t> png);

// The name a dragged PDF gets: the last component of `file_name`, or "document.pdf" when that is empty,
// hidden or not UTF-8. A name with control characters is refused.
std::expected<std::string, CmdError> pdf_drag_name(std::string_view file_name);

// Exports as export_pdf_impl would, into a fresh drag folder, with the drag icon beside the file.
std::expected<documents::DragFile, CmdError> prepare_pdf_drag_impl(AppState& state,
                                                                   std::string_view source_path,
                                                                   std::span<const PdfPageSpec> pages,
                                                                   std::string_view file_name);

}  // namespace lv_app_lib::pdf
