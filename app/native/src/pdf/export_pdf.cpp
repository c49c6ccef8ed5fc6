/*
 * Turns the changed pages of a request into page edits and hands them to the PDF writer in one
 * call. Each changed page has its picture decoded for its size, then goes one of two ways: an
 * overlay keeps the page's content and adds a transparent canvas, a raster replaces it with a
 * JPEG. The edits are gathered in memory first, and the writer's counters are joined with the
 * count of flattened pages for the caller.
 */
#include "pdf/export_pdf.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>
#include <vector>

#include "documents/crop.hpp"
#include "documents/render_pipeline.hpp"
#include "lv_engine/decode.hpp"
#include "lv_engine/encode.hpp"
#include "lv_engine/error.hpp"
#include "lv_pdf/drawn_area.hpp"
#include "lv_pdf/edit.hpp"

namespace lv_app_lib::pdf {
namespace {

using lv_annotate::model::Annotation;

// Applies to raster pages only; an overlay's canvas is handed on as raw RGBA.
constexpr std::uint8_t raster_jpeg_quality = 92;

// One page ready for the writer. The flag stays false for an overlay, whose line edits remain
// text, and is set for a raster page that had any.
struct Built {
  lv_pdf::PageEdit edit;
  bool flattened_edits = false;
};

// A redaction forces the raster path: under an overlay, the content it covers would still be in
// the page.
bool has_redaction(std::span<const Annotation> annotations) {
  return std::ranges::any_of(
      annotations, [](const Annotation& a) { return std::holds_alternative<Annotation::Redaction>(a.kind); });
}

// Read for every changed page, even one rebuilt from an open picture: its size is the page's size.
std::expected<lv_engine::Raster, CmdError> page_picture(const PdfPageSpec& page) {
  auto decoded = lv_engine::decode_file(page.path, {.max_pixels = 268'435'456, .convert_icc = true});
  if (!decoded) return std::unexpected(CmdError::from(std::move(decoded.error())));
  return std::move(decoded->raster);
}

// Draws the annotations onto the transparent canvas and learns where they drew, each band of rows read
// as it is finished: the writer would otherwise read the whole page-sized canvas again to find it. None
// when the drawing never reached its last step (nothing to draw on).
std::expected<std::optional<lv_pdf::DrawnArea>, CmdError> draw_overlay(
    AppState& state, lv_engine::Raster& canvas, std::span<const Annotation> annotations) {
  std::optional<lv_pdf::DrawnArea> area;
  const auto hand_over = [&](const lv_annotate::raster::RenderReport&, std::span<const std::uint8_t> rgba,
                             const lv_annotate::raster::FinishRows& finish) {
    area.emplace(rgba, canvas.width, canvas.height);
    area->read_rows_as_finished(finish);
  };
  auto report = lv_annotate::raster::render_in_place(canvas.width, canvas.height, canvas.rgba, annotations,
                                                     state.font_set(), hand_over);
  if (!report) return std::unexpected(CmdError::invalid(report.error().message()));
  return area;
}

std::expected<Built, CmdError> overlay_page(AppState& state, const PdfPageSpec& page, std::uint32_t width,
                                            std::uint32_t height) {
  // All zero means fully transparent, so only what is drawn will show over the page. A page of
  // 1000 by 800 takes 3,200,000 bytes; starting from `size_t` keeps the product out of 32-bit
  // arithmetic.
  lv_engine::Raster canvas{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0)};
  auto drawn = draw_overlay(state, canvas, page.annotations);
  if (!drawn) return std::unexpected(std::move(drawn.error()));
  // Checked before the buffer is moved into the overlay, where the writer relies on width, height
  // and bytes agreeing.
  if (!canvas.holds_its_pixels()) return std::unexpected(CmdError{ErrorCode::io, "bad overlay size"});
  // Handed on unchecked: the writer decides what of the page stays visible.
  std::optional<lv_pdf::PixelBox> crop;
  if (page.crop) crop = lv_pdf::PixelBox{page.crop->x, page.crop->y, page.crop->width, page.crop->height};
  // The lines are written into the page's text, not drawn: the canvas holds the annotations only.
  std::vector<lv_pdf::text::LineEdit> lines;
  std::ranges::transform(page.edits, std::back_inserter(lines), &PdfLineEdit::line_edit);
  lv_pdf::Overlay overlay{.crop = crop,
                          .width = width,
                          .height = height,
                          .rgba = std::move(canvas.rgba),
                          .edits = std::move(lines),
                          .drawn = std::move(*drawn)};
  // The overlay keeps the page's own pixel grid even with a crop, so the links are not shifted.
  return Built{{static_cast<std::size_t>(page.index), std::move(overlay), link_outs(page.links, 0, 0)}};
}

// Works in the order burn, verify, cut, encode. Line edits cannot stay text here, so they are
// baked into annotations and appended after the user's own.
std::expected<Built, CmdError> raster_page(AppState& state, const PdfPageSpec& page,
                                           lv_engine::Raster picture) {
  std::vector<Annotation> annotations = page.annotations;
  for (std::size_t i = 0; i < page.edits.size(); ++i) {
    std::ranges::move(page.edits[i].baked(i), std::back_inserter(annotations));
  }
  // Taken before an open document or the crop replaces `picture`. A page picture 1200 wide,
  // cropped to 600, goes out with width 600 and page width 1200.
  const std::uint32_t page_width = picture.width;
  // An open document supplies the pixels instead of the page picture, and the annotations are
  // burnt onto those.
  if (page.doc_id) {
    auto open = state.store.full_image(*page.doc_id);
    if (!open) return std::unexpected(CmdError::from(std::move(open.error())));
    picture = std::move(*open);
  }
  auto report = documents::burn_in(state, picture, annotations);
  if (!report) return std::unexpected(std::move(report.error()));
  // A report that does not pass ends the whole export, before this page can reach the writer.
  if (auto verified = documents::require_verified(*report); !verified) {
    return std::unexpected(std::move(verified.error()));
  }
  double dx = 0, dy = 0;
  if (page.crop) {
    // Worked out before the cut, while `picture` still has its full size. The links must move by
    // the snapped corner, because snapping can shift it from the requested one. Without a box the
    // shift stays zero.
    if (auto box = documents::snap_crop(*page.crop, picture.width, picture.height)) {
      dx = box->x;
      dy = box->y;
    }
    auto cut = documents::crop_raster(std::move(picture), *page.crop);
    if (!cut) return std::unexpected(std::move(cut.error()));
    picture = std::move(*cut);
  }
  // Encoded after the cut, so pixels outside the crop never enter the JPEG.
  auto jpeg = lv_engine::encode::encode(
      picture, {.kind = lv_engine::encode::ExportKind::Jpeg, .quality = raster_jpeg_quality});
  if (!jpeg) return std::unexpected(CmdError::from(std::move(jpeg.error())));
  lv_pdf::Raster raster{std::move(*jpeg), picture.width, picture.height, page_width};
  return Built{{static_cast<std::size_t>(page.index), std::move(raster), link_outs(page.links, dx, dy)},
               !page.edits.empty()};
}

// Separates file trouble from PDF trouble: a missing file gives `not_found`, other input or output
// errors give `io`, and the remaining kinds give `pdf` with the error's full text.
CmdError writer_failure(const lv_pdf::PdfError& error) {
  if (error.kind == lv_pdf::PdfError::Kind::io) {
    return {error.not_found ? ErrorCode::not_found : ErrorCode::io, error.detail};
  }
  return {ErrorCode::pdf, error.text()};
}

}  // namespace

lv_base::json::Json to_json(const PdfSaveNotes& notes) {
  lv_base::json::Json out = lv_base::json::Json::object();
  out["standardFont"] = notes.standard_font;
  out["covered"] = notes.covered;
  out["flattenedPages"] = notes.flattened_pages;
  out["lostChars"] = notes.lost_chars;
  return out;
}

std::expected<PdfSaveNotes, CmdError> export_pdf_impl(AppState& state, std::string_view source_path,
                                                      std::span<const PdfPageSpec> pages,
                                                      std::string_view out_path) {
  std::vector<lv_pdf::PageEdit> edits;
  std::size_t flattened_pages = 0;
  for (const PdfPageSpec& page : pages) {
    // Skipped pages get no edit at all. If that leaves the list empty, the writer is still called
    // and the output still written.
    if (page.unchanged()) continue;
    auto picture = page_picture(page);
    if (!picture) return std::unexpected(std::move(picture.error()));
    // Only one branch is evaluated, so moving the picture in the first does not disturb the sizes
    // read in the second.
    auto built = page.doc_id || has_redaction(page.annotations)
                     ? raster_page(state, page, std::move(*picture))
                     : overlay_page(state, page, picture->width, picture->height);
    if (!built) return std::unexpected(std::move(built.error()));
    // Counts pages, not lines: a raster page with three line edits adds one.
    if (built->flattened_edits) ++flattened_pages;
    edits.push_back(std::move(built->edit));
  }
  auto counters = lv_pdf::write_edited(std::string(source_path), edits, std::string(out_path));
  if (!counters) return std::unexpected(writer_failure(counters.error()));
  return PdfSaveNotes{.standard_font = counters->standard_font,
                      .covered = counters->covered,
                      .flattened_pages = flattened_pages,
                      .lost_chars = counters->lost_chars};
}

}  // namespace lv_app_lib::pdf
