/*
 * Command bodies for saving, forking, opening, creating, exporting, estimating and dragging
 * documents. Each hands its bound parameters to one function in the documents namespace, which
 * does the work and returns either a value or an error. The error is moved unchanged into the
 * Outcome, and the value becomes the JSON answer. The bodies keep no state of their own; those
 * that need the application's state receive it as a shared pointer, which holds it alive for the
 * whole call.
 */
#include "commands/bodies.hpp"
#include "documents/blank_document.hpp"
#include "documents/document_file.hpp"
#include "documents/drag_out.hpp"
#include "documents/export_estimate.hpp"
#include "documents/flat_export.hpp"

namespace lv_app_lib::commands {

namespace {

// Shared by save_document and fork_document, so both describe the document in the same way. The
// annotations travel on as plain JSON, whereas the export, estimate and drag bodies receive them
// as typed Annotation values.
documents::SaveRequest save_request(std::uint64_t doc_id, std::optional<std::string> source_path,
                                    AnyJson annotations, std::optional<lv_annotate::model::Rect> crop) {
  // Filled by position: the order here must follow SaveRequest's own.
  return {doc_id, std::move(source_path), std::move(annotations.value), crop};
}

}  // namespace

Outcome save_document(Context&, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                      std::optional<std::string> source_path, AnyJson annotations,
                      std::optional<lv_annotate::model::Rect> crop, std::string out_path) {
  // The source path and annotations are moved into the request and must not be used after this
  // call.
  auto saved = documents::save_document_impl(
      *state, save_request(doc_id, std::move(source_path), std::move(annotations), crop), out_path);
  if (!saved) return std::unexpected(std::move(saved.error()));
  // A null answer means the save succeeded; there is nothing else to report.
  return Json(nullptr);
}

Outcome fork_document(Context&, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                      std::optional<std::string> source_path, AnyJson annotations,
                      std::optional<lv_annotate::model::Rect> crop, std::string name) {
  auto forked = documents::fork_document_impl(
      *state, save_request(doc_id, std::move(source_path), std::move(annotations), crop), name);
  if (!forked) return std::unexpected(std::move(forked.error()));
  return Json(std::move(*forked));
}

Outcome open_document(Context&, std::string path) {
  // Takes the path alone: no AppState is passed, unlike in the other bodies here.
  auto opened = documents::open_document_impl(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  return documents::to_json(*opened);
}

Outcome new_blank_document(Context&, std::shared_ptr<AppState> state, std::uint32_t width,
                           std::uint32_t height, std::string background) {
  // Size and background go on as they came, so a refusal of either comes from
  // new_blank_document_impl and is passed back below.
  auto summary = documents::new_blank_document_impl(*state, width, height, background);
  if (!summary) return std::unexpected(std::move(summary.error()));
  return lv_engine::to_json(*summary);
}

Outcome export_flattened(Context&, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                         std::vector<lv_annotate::model::Annotation> annotations, std::string out_path,
                         std::optional<lv_annotate::model::Rect> crop,
                         std::optional<documents::ExportOptions> options,
                         std::optional<documents::Padding> pad) {
  // Options left out by the caller stay none here; choosing what that means is left to
  // export_impl.
  auto report = documents::export_impl(*state, doc_id, annotations, out_path, crop, options, pad);
  if (!report) return std::unexpected(std::move(report.error()));
  return documents::to_json(*report);
}

Outcome estimate_export(Context&, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                        std::vector<lv_annotate::model::Annotation> annotations,
                        std::optional<lv_annotate::model::Rect> crop, documents::ExportOptions options,
                        std::optional<documents::Padding> pad) {
  // Unlike export and drag, an estimate needs its options given, and it also works with the cache
  // from estimate_cache().
  auto bytes = documents::estimate_impl(*state, documents::estimate_cache(), doc_id, annotations, crop, options, pad);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // The answer is a bare number, not an object: an estimate of 2048 is sent as 2048.
  return Json(*bytes);
}

Outcome prepare_drag(Context&, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                     std::vector<lv_annotate::model::Annotation> annotations,
                     std::optional<lv_annotate::model::Rect> crop, std::string file_name,
                     std::optional<documents::ExportOptions> options, std::optional<documents::Padding> pad) {
  // Same inputs as export_flattened, except that a file name replaces the output path.
  auto file = documents::prepare_drag_impl(*state, doc_id, annotations, crop, file_name, options, pad);
  if (!file) return std::unexpected(std::move(file.error()));
  return documents::to_json(*file);
}

}  // namespace lv_app_lib::commands
