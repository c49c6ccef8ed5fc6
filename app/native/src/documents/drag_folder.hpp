#pragma once
// Folders for files dragged out of the program: the file must exist before the drag starts, and
// nobody tells us when the receiving program has finished with it, so old folders are swept away
// instead.

#include <chrono>
#include <expected>
#include <filesystem>

#include "lv_app_lib/cmd_error.hpp"

namespace lv_app_lib::documents {

// How long a drag folder is left alone, at least.
inline constexpr std::chrono::seconds drag_folder_lifetime{1800};

// "Lorvane-drag" in the private scratch base: the drag folders are directly inside (not created here).
std::expected<std::filesystem::path, CmdError> drag_root();

// A new, empty folder "{pid}-{ms since epoch}-{n}" in drag_root(),
// made after sweeping out the folders there older than drag_folder_lifetime.
std::expected<std::filesystem::path, CmdError> drag_folder();

// Removes, with their contents, the folders directly in `base` last modified more than
// drag_folder_lifetime before `now`. Anything else (files, links, unreadable entries, times in the
// future) stays; failures are ignored.
void sweep_drag_folders(const std::filesystem::path& base, std::filesystem::file_time_type now);

}  // namespace lv_app_lib::documents
