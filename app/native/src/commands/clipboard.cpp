#include "commands/bodies.hpp"
#include "documents/render_pipeline.hpp"

namespace lv_app_lib::commands {

// The flattening comes first, so a long render never keeps the clipboard waiting, and a failed one
// leaves the clipboard's content alone.
Outcome copy_flattened(Context&, std::shared_ptr<AppState> state, std::shared_ptr<clipboard::Clipboard> board,
                       std::uint64_t doc_id, std::vector<lv_annotate::model::Annotation> annotations,
                       std::optional<lv_annotate::model::Rect> crop, std::optional<documents::Padding> pad) {
  auto flat = documents::render_pipeline(*state, doc_id, annotations, crop, pad);
  if (!flat) return std::unexpected(std::move(flat.error()));
  const lv_engine::Raster picture{flat->width, flat->height, std::move(flat->pixels)};
  if (auto written = clipboard::write_clipboard(*board, picture); !written) {
    return std::unexpected(std::move(written.error()));
  }
  Json report = Json::object();
  report["width"] = flat->width;
  report["height"] = flat->height;
  report["renderMs"] = flat->render_ms;
  report["redactionsVerified"] = true;  // an unverified redaction has already ended the command
  report["warnings"] = flat->warnings;
  return report;
}

Outcome read_clipboard_text(Context&, std::shared_ptr<clipboard::Clipboard> board) {
  auto text = clipboard::read_clipboard_text(*board);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return Json(nullptr);
  return Json(std::move(**text));
}

Outcome write_clipboard_text(Context&, std::shared_ptr<clipboard::Clipboard> board, std::string text) {
  if (auto written = clipboard::write_clipboard_text(*board, text); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return Json(nullptr);
}

}  // namespace lv_app_lib::commands
