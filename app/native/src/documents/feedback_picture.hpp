#pragma once
// The annotated picture, small enough to attach to a feedback post.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "documents/padding.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/cmd_error.hpp"

namespace lv_app_lib::documents {

// The longer side of the feedback picture, at most.
inline constexpr std::uint32_t feedback_side = 2000;

// The flattened picture reduced to at most feedback_side pixels a side, as a JPEG (quality 85) in
// standard base64.
std::expected<std::string, CmdError> feedback_jpeg_base64(
    AppState& state, std::uint64_t doc_id, std::span<const lv_annotate::model::Annotation> annotations,
    const std::optional<lv_annotate::model::Rect>& crop, const std::optional<Padding>& pad);

}  // namespace lv_app_lib::documents
