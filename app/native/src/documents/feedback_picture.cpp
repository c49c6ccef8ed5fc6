/*
 * Flattens the picture, reduces it, encodes it as JPEG and returns the bytes as text, all in
 * memory. Each step that can fail ends the chain with its error.
 */
#include "documents/feedback_picture.hpp"

#include "documents/preview.hpp"
#include "documents/render_pipeline.hpp"
#include "lv_base/base64.hpp"
#include "lv_engine/encode.hpp"
#include "lv_engine/error.hpp"

namespace lv_app_lib::documents {

std::expected<std::string, CmdError> feedback_jpeg_base64(
    AppState& state, std::uint64_t doc_id, std::span<const lv_annotate::model::Annotation> annotations,
    const std::optional<lv_annotate::model::Rect>& crop, const std::optional<Padding>& pad) {
  auto flat = render_pipeline(state, doc_id, annotations, crop, pad);
  if (!flat) return std::unexpected(std::move(flat.error()));
  // The pixels are moved, not copied, out of `flat`, so its buffer must not be used afterwards.
  const lv_engine::Raster small =
      preview(lv_engine::Raster{flat->width, flat->height, std::move(flat->pixels)}, feedback_side);
  auto jpeg = lv_engine::encode::encode(small, {lv_engine::encode::ExportKind::Jpeg, 85});
  if (!jpeg) return std::unexpected(CmdError::from(std::move(jpeg.error())));
  return lv_base::base64_encode(*jpeg);
}

}  // namespace lv_app_lib::documents
