/*
 * Makes pictures out of an open document for use elsewhere: a region as a PNG layer for the page,
 * a region on the clipboard, or a JPEG with annotations as base64 text. The two region commands
 * both start from documents::region_raster, so a change to how a region is cut reaches the layer
 * and the clipboard alike.
 */
#include "commands/bodies.hpp"
#include "documents/feedback_picture.hpp"
#include "documents/picture_layer.hpp"
#include "documents/region_picture.hpp"

namespace lv_app_lib::commands {

Outcome region_image(Context&, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                     lv_annotate::model::Rect rect, std::optional<lv_edit::region::RegionShape> shape) {
  auto region = documents::region_raster(*state, doc_id, rect, shape);
  if (!region) return std::unexpected(std::move(region.error()));
  auto layer = documents::png_layer(*region);
  if (!layer) return std::unexpected(std::move(layer.error()));
  return documents::to_json(*layer);
}

Outcome copy_region(Context&, std::shared_ptr<AppState> state, std::shared_ptr<clipboard::Clipboard> board,
                    std::uint64_t doc_id, lv_annotate::model::Rect rect,
                    std::optional<lv_edit::region::RegionShape> shape) {
  auto region = documents::region_raster(*state, doc_id, rect, shape);
  if (!region) return std::unexpected(std::move(region.error()));
  // The raster goes to the clipboard as it is, without the PNG step of region_image; success has
  // nothing to report and answers null.
  if (auto written = clipboard::write_clipboard(*board, *region); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return Json(nullptr);
}

Outcome feedback_image(Context&, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                       std::vector<lv_annotate::model::Annotation> annotations,
                       std::optional<lv_annotate::model::Rect> crop, std::optional<documents::Padding> pad) {
  auto jpeg = documents::feedback_jpeg_base64(*state, doc_id, annotations, crop, pad);
  if (!jpeg) return std::unexpected(std::move(jpeg.error()));
  return Json(std::move(*jpeg));
}

}  // namespace lv_app_lib::commands
