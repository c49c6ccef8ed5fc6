#pragma once
// The workspace database: one SQLite file holding the recent-files list, the preferences and one
// bookkeeping row per crash-recovery session. One connection per process, behind one lock; every
// operation runs its statements to the end before it returns.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lv_base/json_read.hpp"
#include "lv_db/error.hpp"

struct sqlite3;

namespace lv_db {

// The only schema version this program writes or reads.
inline constexpr std::int64_t schema_version = 1;
// How many recent files are kept.
inline constexpr std::int64_t recent_files_kept = 50;

struct RecentEntry {
  std::string file_path;
  std::optional<std::string> file_type;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
};

struct RecentRow {
  std::string file_path;
  std::int64_t last_opened_at = 0;
  std::optional<std::string> file_type;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  friend bool operator==(const RecentRow&, const RecentRow&) = default;
};

struct RecoveryRow {
  std::string id;
  std::optional<std::string> source_path;
  std::string recovery_path;
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;
  friend bool operator==(const RecoveryRow&, const RecoveryRow&) = default;
};

template <class T>
using DbResult = std::expected<T, DbError>;

class Db {
 public:
  // Opens or creates the file, making the schema in a new one. A file of a newer schema is refused
  // untouched: "database schema v{} is newer than this app (v1)".
  static DbResult<Db> open(const std::filesystem::path& path);

  // Reads every page of the file back ("PRAGMA quick_check"). A file found damaged fails with a
  // database error whose `damaged_file()` is set.
  DbResult<void> check_integrity() const;

  Db(Db&&) noexcept;
  Db& operator=(Db&&) noexcept;
  ~Db();

  // Records an open now; see recent_add_at.
  DbResult<void> recent_add(const RecentEntry& entry) const;
  // Records an open at `now_ms`, stamped later than every stored open even when the clock went back.
  // Keeps the newest 50 rows; a path already listed keeps its row, and its type and size where the
  // entry leaves them out.
  DbResult<void> recent_add_at(const RecentEntry& entry, std::uint64_t now_ms) const;
  // Newest first.
  DbResult<std::vector<RecentRow>> recent_list(std::size_t limit) const;
  DbResult<void> recent_clear() const;

  // A session's first save fixes its creation time; later ones change the rest.
  DbResult<void> recovery_upsert(const RecoveryRow& row) const;
  DbResult<void> recovery_delete(const std::string& id) const;
  // Most recently updated first, ties by id.
  DbResult<std::vector<RecoveryRow>> recovery_list() const;

  // None when the key has no row; a stored text that is not JSON is refused, not taken for none.
  DbResult<std::optional<lv_base::json::Json>> pref_get(const std::string& key) const;
  DbResult<void> pref_set(const std::string& key, const lv_base::json::Json& value) const;

 private:
  struct Connection;
  explicit Db(std::unique_ptr<Connection> connection);

  std::unique_ptr<Connection> connection_;
};

}  // namespace lv_db
