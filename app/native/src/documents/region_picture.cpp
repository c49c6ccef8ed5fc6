/*
 * Takes the full picture from the store, cuts out the selection and masks the cut to the requested
 * shape.
 */
#include "documents/region_picture.hpp"

#include "documents/crop.hpp"
#include "lv_engine/error.hpp"

namespace lv_app_lib::documents {

std::expected<lv_engine::Raster, CmdError> region_raster(AppState& state, std::uint64_t doc_id,
                                                         const lv_annotate::model::Rect& selection,
                                                         std::optional<lv_edit::region::RegionShape> shape) {
  auto picture = state.store.full_image(doc_id);
  if (!picture) return std::unexpected(CmdError::from(std::move(picture.error())));
  auto cut = crop_raster(std::move(*picture), selection);
  // Whatever crop_raster reports is replaced by this one message.
  if (!cut) return std::unexpected(CmdError::invalid("the selection is empty or outside the image"));
  // Masking follows the crop, so the shape is fitted to the cut. A missing shape means a
  // rectangle.
  lv_edit::region::mask_to_shape(*cut, shape.value_or(lv_edit::region::RegionShape::rect));
  return cut;
}

}  // namespace lv_app_lib::documents
