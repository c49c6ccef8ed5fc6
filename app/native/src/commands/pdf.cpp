/*
 * Runs the page's PDF requests: reading a file whole, storing a page picture, and building a
 * result either at a chosen path or for a drag. Each command hands its work to the pdf functions
 * and turns a failure into its own error. The picture upload differs from the others, since its
 * body is raw bytes and its other values travel in headers.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "commands/bodies.hpp"
#include "lv_base/ascii.hpp"
#include "lv_pdf/page_pictures.hpp"
#include "pdf/export_pdf.hpp"
#include "pdf/pdf_files.hpp"
#include "unsigned_decimal.hpp"

namespace lv_app_lib::commands {
namespace {

// Header values are text a page's script could not have written: printable ASCII and tabs only.
std::optional<std::string_view> header(const Payload& payload, std::string_view name) {
  for (const auto& [key, value] : payload.headers) {
    // Equal length plus a matching start is a whole-name comparison that ignores case, so X-Pdf
    // matches x-pdf while x-pdf-name does not.
    if (key.size() != name.size() || !lv_base::ascii::starts_with_ignoring_case(key, name)) continue;
    const bool printable =
        std::ranges::all_of(value, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); });
    // The first header of that name settles the answer: an unprintable value reads as a missing
    // header, and a later duplicate is not tried.
    return printable ? std::optional<std::string_view>(value) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> page_index(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const auto number = unsigned_decimal(*text);
  // Refused before the cast, which would wrap: 4294967295 passes, while 4294967296 would turn into
  // page 0.
  if (!number || *number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*number);
}

}  // namespace

Outcome read_pdf(Context&, std::string path) {
  auto bytes = pdf::read_pdf_impl(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return RawBytes{std::move(*bytes)};
}

Outcome write_pdf_page(Context&, Payload payload) {
  const auto pdf = header(payload, "x-pdf");
  if (!pdf) return std::unexpected(CmdError::invalid("missing x-pdf"));
  const auto index = page_index(header(payload, "x-index"));
  if (!index) return std::unexpected(CmdError::invalid("missing x-index"));
  if (payload.kind != Payload::Kind::raw) {
    return std::unexpected(CmdError::invalid("the page picture must be sent as raw bytes"));
  }
  const auto& body = payload.body;
  // The bytes go in as a view into the payload, which lives until this command returns, so the
  // picture is not copied here.
  auto stored = pdf::write_pdf_page_impl(lv_pdf::pictures::percent_decode(*pdf), *index,
                                         {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
  if (!stored) return std::unexpected(std::move(stored.error()));
  return Json(std::move(*stored));
}

Outcome export_pdf(Context&, std::shared_ptr<AppState> state, std::string source_path,
                   std::vector<pdf::PdfPageSpec> pages, std::string out_path) {
  auto notes = pdf::export_pdf_impl(*state, source_path, pages, out_path);
  if (!notes) return std::unexpected(std::move(notes.error()));
  return pdf::to_json(*notes);
}

Outcome prepare_pdf_drag(Context&, std::shared_ptr<AppState> state, std::string source_path,
                         std::vector<pdf::PdfPageSpec> pages, std::string file_name) {
  auto file = pdf::prepare_pdf_drag_impl(*state, source_path, pages, file_name);
  if (!file) return std::unexpected(std::move(file.error()));
  return documents::to_json(*file);
}

}  // namespace lv_app_lib::commands
