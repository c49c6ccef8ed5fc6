#pragma once
// The log folder: a private folder (0700, ours, not a symbolic link) held open for the whole run, so
// that the log, the crash handlers and the commands reach its files through the one folder we checked.

#include <expected>
#include <filesystem>

#include "lv_base/io_error.hpp"

namespace lv_app_lib::support {

struct LogDir {
  std::filesystem::path path;
  int fd;  // the folder, opened O_DIRECTORY; never closed
};

// Creates `path` (0700, missing parents with the default mode) and opens it. Refuses a symbolic
// link, anything but a folder, and a folder another user owns; makes an existing folder 0700.
std::expected<int, lv_base::IoError> open_private_folder(const std::filesystem::path& path);

// The log folder of this run, or nullptr while none was set. Set at most once; reading takes no lock.
const LogDir* log_dir();
// Stores the folder unless one is stored already (then `folder` is dropped and its fd closed).
void remember_log_dir(LogDir folder);

// Opens `name` in `folder` (no symbolic link, regular files only, 0600 when created).
std::expected<int, lv_base::IoError> open_in_folder(int folder, const char* name, int flags);

}  // namespace lv_app_lib::support
