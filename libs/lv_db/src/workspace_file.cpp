/*
 * Opens a workspace database and, if the file is damaged, moves it aside with its journals and
 * starts a fresh one at the same path. The caller learns of this from the SetAside part, which
 * holds the new name and the original error.
 */
#include "lv_db/workspace_file.hpp"

#include <cerrno>
#include <cstdio>

#include "store_files.hpp"

namespace lv_db {
namespace {

// SQLite keeps these beside the file; an old write-ahead log left beside a new file would be
// replayed into it.
constexpr const char* journal_suffixes[] = {"-wal", "-shm", "-journal"};

DbResult<Db> open_checked(const std::filesystem::path& path) {
  auto db = Db::open(path);
  if (!db) return db;
  // A file can open and still be damaged inside, so both failures reach the caller as one kind of
  // result.
  if (auto sound = db->check_integrity(); !sound) return std::unexpected(sound.error());
  return db;
}

DbResult<void> move_aside(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A missing file is fine, because the journals need not exist.
  if (std::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(recovery::io_error(errno));
  }
  return {};
}

}  // namespace

DbResult<OpenedWorkspace> open_workspace(const std::filesystem::path& path, std::uint64_t now_ms) {
  auto db = open_checked(path);
  if (db) return OpenedWorkspace{std::move(*db), std::nullopt};
  // Other failures, such as a newer schema, leave the file in place.
  if (!db.error().damaged_file()) return std::unexpected(db.error());

  std::filesystem::path aside = path;
  // With now_ms 1700, "w.db" becomes "w.db.corrupt-1700" and its log "w.db.corrupt-1700-wal", so
  // the names still belong together.
  aside += ".corrupt-" + std::to_string(now_ms);
  if (auto moved = move_aside(path, aside); !moved) return std::unexpected(moved.error());
  for (const char* suffix : journal_suffixes) {
    std::filesystem::path journal = path, journal_aside = aside;
    journal += suffix;
    journal_aside += suffix;
    if (auto moved = move_aside(journal, journal_aside); !moved) return std::unexpected(moved.error());
  }
  // The journals must be gone from the old name before this creates the new file.
  auto fresh = Db::open(path);
  if (!fresh) return std::unexpected(fresh.error());
  return OpenedWorkspace{std::move(*fresh), SetAside{std::move(aside), db.error().text()}};
}

}  // namespace lv_db
