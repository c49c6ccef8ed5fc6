#pragma once
// Opening the workspace database at start-up. A damaged file would otherwise cost the user the recent
// files, the preferences and crash recovery on every run until they deleted it by hand; instead it is
// moved aside, kept for whoever wants to look into it, and a new one is made in its place.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "lv_db/db.hpp"

namespace lv_db {

struct SetAside {
  // "{file name}.corrupt-{time in ms}" beside the file.
  std::filesystem::path path;
  // What the engine found wrong, as a DbError text.
  std::string damage;
};

struct OpenedWorkspace {
  Db db;
  // Set when a damaged file was replaced.
  std::optional<SetAside> set_aside;
};

// Opens the file as `Db::open` does and reads all of it back. A file that is corrupt or not a
// database goes aside with its journal files, then a new one is opened. Any other failure, or one of
// the new file, is returned.
DbResult<OpenedWorkspace> open_workspace(const std::filesystem::path& path, std::uint64_t now_ms);

}  // namespace lv_db
