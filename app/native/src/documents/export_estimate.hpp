#pragma once
// How large an export would be, answered while the user picks format and quality: exact for BMP,
// measured on a reduced archive for OpenRaster, and for the other formats by encoding a sample of
// about a million pixels and scaling its size up.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "documents/estimate_sample.hpp"
#include "documents/export_options.hpp"
#include "documents/padding.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/cmd_error.hpp"

namespace lv_app_lib::documents {

// A 24-bit BMP of width × height: a 54-byte header and rows padded to 4 bytes.
std::uint64_t bmp_bytes(std::uint64_t width, std::uint64_t height);

// Estimates in bytes; the sampled formats take and fill `cache`.
std::expected<std::uint64_t, CmdError> estimate_impl(
    AppState& state, SampleCache& cache, std::uint64_t doc_id,
    std::span<const lv_annotate::model::Annotation> annotations,
    const std::optional<lv_annotate::model::Rect>& crop, const ExportOptions& options,
    const std::optional<Padding>& pad);

}  // namespace lv_app_lib::documents
