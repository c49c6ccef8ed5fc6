#pragma once
// Scratch folders live under one folder that only this user can enter. /tmp is shared by every user
// of the machine, so a folder found there is trusted only when it is a real folder (not a link) that
// we own; anything else is refused rather than written through.

#include <expected>
#include <filesystem>

#include "lv_base/io_error.hpp"

namespace lv_base {

// `$XDG_RUNTIME_DIR/lorvane`, or `/tmp/lorvane-<uid>` where no runtime folder is set, made private.
std::expected<std::filesystem::path, IoError> private_temp_base();

// Creates `dir` with mode 0700, or accepts it if it already exists as a folder owned by this user (and
// then takes group and other access away). Refuses a symbolic link, anything that is not a folder,
// and a folder owned by someone else. The parent must exist.
std::expected<std::filesystem::path, IoError> ensure_private_dir(const std::filesystem::path& dir);

}  // namespace lv_base
