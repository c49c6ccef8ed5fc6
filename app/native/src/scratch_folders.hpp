#pragma once
// Fresh folders for files the program hands out (document copies, forks): each call gets a folder of
// its own, "{pid}-{n}", inside a named family folder of the private scratch base.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

#include "lv_app_lib/cmd_error.hpp"

namespace lv_app_lib {

// Creates the family folder when missing and a new numbered folder in it; `sequence` is the family's
// counter, taken and advanced once per call.
std::expected<std::filesystem::path, CmdError> fresh_scratch_folder(std::string_view family,
                                                                    std::atomic<std::uint64_t>& sequence);

namespace commands {

// Where a copy of a media file goes: `file_name`'s last component ("animation.gif" when it has none or
// is not UTF-8) in a fresh folder of "Lorvane-animations". The file itself is not created.
std::expected<std::filesystem::path, CmdError> animation_copy_path(std::string_view file_name);

// Removes the folders that earlier runs left in "Lorvane-animations": each "{pid}-{n}" folder whose
// process is no longer running, with what it holds. Called once at start.
void purge_animation_folders();

}  // namespace commands
}  // namespace lv_app_lib
