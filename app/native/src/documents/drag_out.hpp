#pragma once
// An annotated picture as a real file for dragging into another program, with its drag icon.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "documents/drag_cache.hpp"
#include "documents/export_options.hpp"
#include "documents/padding.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/cmd_error.hpp"

namespace lv_app_lib::documents {

// The largest side of a drag icon.
inline constexpr std::uint32_t drag_icon_side = 160;

// `bytes` as a new file: the drag folder is ours, and nothing in it may be written through a link.
std::expected<void, CmdError> write_new_file(const std::filesystem::path& path,
                                             std::span<const std::uint8_t> bytes);

// The name a dragged file gets: the last component of `file_name`, or "image.png" when that is empty,
// hidden (begins with ".") or not UTF-8.
std::string drag_file_name(std::string_view file_name);

// Exports the picture as an export to that name would, into a fresh drag folder, and writes
// ".drag-preview.png" beside it.
std::expected<DragFile, CmdError> prepare_drag_impl(
    AppState& state, std::uint64_t doc_id, std::span<const lv_annotate::model::Annotation> annotations,
    const std::optional<lv_annotate::model::Rect>& crop, std::string_view file_name,
    const std::optional<ExportOptions>& options, const std::optional<Padding>& pad);

}  // namespace lv_app_lib::documents
