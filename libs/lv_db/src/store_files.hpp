#pragma once
// File-system steps of the recovery store that several of its operations share.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "lv_db/error.hpp"
#include "lv_db/recovery_store.hpp"

namespace lv_db::recovery {

DbError io_error(int error);
DbError invalid_session_id(std::string_view id);
DbError invalid_image_file(std::string_view name);

// Creates `dir` and missing parents with mode 0700; a real folder found there is set to 0700 again,
// a symbolic link is left as it is.
StoreResult<void> make_private_dirs(const std::filesystem::path& dir);

// Writes `bytes` to "{name}.tmp" in `dir`, flushes it to disk and renames it over `name`. The
// temporary name is unlinked first and then created exclusively, without following a link: a link or
// pipe left there by someone else is replaced, never written through. On failure the temporary file is
// removed and `name` is as it was.
StoreResult<void> replace_file(const std::filesystem::path& dir, std::string_view name,
                               std::span<const std::uint8_t> bytes);

}  // namespace lv_db::recovery
