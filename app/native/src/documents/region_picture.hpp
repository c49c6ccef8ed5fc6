#pragma once
// The pixels of a selection of an open picture, without annotations: what the editor lifts into a
// layer or onto the clipboard.

#include <cstdint>
#include <expected>
#include <optional>

#include "lv_annotate/geometry.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/cmd_error.hpp"
#include "lv_edit/region.hpp"
#include "lv_engine/raster.hpp"

namespace lv_app_lib::documents {

// The selection snapped outward to whole pixels; for an ellipse, the pixels outside the ellipse
// inscribed in that box made transparent black. "invalid", "the selection is empty or outside the
// image" when nothing of the picture is selected.
std::expected<lv_engine::Raster, CmdError> region_raster(AppState& state, std::uint64_t doc_id,
                                                         const lv_annotate::model::Rect& selection,
                                                         std::optional<lv_edit::region::RegionShape> shape);

}  // namespace lv_app_lib::documents
