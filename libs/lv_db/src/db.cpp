/*
 * Keeps the recent files, the preferences and the list of recovery sessions in one SQLite
 * database. Opening sets the journal mode, then checks the schema version and creates the tables
 * when the file is new; only then does a Db exist. From there on each query method locks the
 * connection's mutex, prepares a statement, binds its values and steps it, and hands any failure
 * back as a DbError. Adding a recent file takes several statements that belong together, so it
 * runs in a transaction.
 */
#include "lv_db/db.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <limits>

#include "lv_base/json_write.hpp"
#include "lv_base/utf8.hpp"
#include "lv_db/recovery_store.hpp"
#include "sqlite.hpp"

namespace lv_db {

// The SQLite handle with the mutex that guards it. SQLite's own locking is switched off when the
// handle is opened, so two threads may share a Db only because every method that runs a query
// holds this mutex first. It lives on the heap behind a pointer because a mutex cannot move while
// a Db can.
struct Db::Connection {
  sqlite3* handle = nullptr;
  std::mutex mutex;

  explicit Connection(sqlite3* db) : handle(db) {}
  // Closing a null handle does nothing, so this also holds when opening gave no handle at all.
  ~Connection() { sqlite3_close_v2(handle); }
};

namespace {

using sqlite::Statement;
using Status = std::expected<void, DbError>;

constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();

// The UNIQUE paths and the text primary keys are what the ON CONFLICT clauses below depend on;
// without them those statements would not even prepare. The version is set last and in the same
// transaction as the tables, so a file never carries the version without having them.
constexpr const char* schema = R"sql(
CREATE TABLE recent_files (
  id INTEGER PRIMARY KEY,
  file_path TEXT NOT NULL UNIQUE,
  last_opened_at INTEGER NOT NULL,
  file_type TEXT,
  width INTEGER,
  height INTEGER
);
CREATE TABLE favorites (
  id INTEGER PRIMARY KEY,
  file_path TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL
);
CREATE TABLE thumbnails (
  id INTEGER PRIMARY KEY,
  file_path TEXT NOT NULL UNIQUE,
  cache_path TEXT NOT NULL,
  file_modified_at INTEGER,
  file_size INTEGER,
  width INTEGER,
  height INTEGER
);
CREATE TABLE preferences (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE recovery_sessions (
  id TEXT PRIMARY KEY,
  source_path TEXT,
  recovery_path TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
PRAGMA user_version = 1;
)sql";

// SQLite integers are signed 64-bit. A plain cast would turn 2^64 - 1 into -1, which would sort
// before every real time; here it becomes 2^63 - 1.
std::int64_t clamp_to_i64(std::uint64_t value) {
  return value > static_cast<std::uint64_t>(i64_max) ? i64_max : static_cast<std::int64_t>(value);
}

// Runs `work` inside a transaction opened with `begin`; any failure rolls it back (a failing rollback
// is ignored: the work's own error is the one worth reporting).
template <class Work>
Status in_transaction(sqlite3* db, const char* begin, Work work) {
  // When the transaction cannot even begin, `work` is not run and there is nothing to roll back.
  if (auto s = sqlite::exec(db, begin); !s) return s;
  Status done = work();
  if (done) done = sqlite::exec(db, "COMMIT");
  // A failed COMMIT comes here too. It can leave the transaction open, and the next BEGIN on this
  // connection would then be refused.
  if (!done) (void)sqlite::exec(db, "ROLLBACK");
  return done;
}

Status create_schema(sqlite3* db) {
  // Two processes may meet a new file at once: the immediate transaction lets only one of them in,
  // and the other then finds the schema made instead of failing on "table already exists".
  return in_transaction(db, "BEGIN IMMEDIATE", [db]() -> Status {
    auto version = sqlite::query_int64(db, "PRAGMA user_version");
    if (!version) return std::unexpected(version.error());
    // `init` read the version before this transaction held the write lock, so that answer may be
    // out of date and the version is read again here.
    if (*version >= schema_version) return {};
    return sqlite::exec(db, schema);
  });
}

// Compares the file's version with ours: newer is refused, equal is ready for use, lower gets the
// schema. A fresh file reads as 0.
Status init(sqlite3* db) {
  // Set before the first query, so that the version read and the immediate transaction wait up to
  // 5 s for another process's lock instead of failing at once.
  sqlite3_busy_timeout(db, 5000);
  auto version = sqlite::query_int64(db, "PRAGMA user_version");
  if (!version) return std::unexpected(version.error());
  if (*version > schema_version) {
    return std::unexpected(DbError::invalid(
        fmt::format("database schema v{} is newer than this app (v{})", *version, schema_version)));
  }
  // The usual start ends here, without taking the write lock.
  if (*version == schema_version) return {};
  return create_schema(db);
}

}  // namespace

// These members are defined here because the unique_ptr must see the whole Connection to destroy
// it, and Connection is complete only in this file. A Db that has been moved from holds no
// connection and must not be queried.
Db::Db(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
Db::Db(Db&&) noexcept = default;
Db& Db::operator=(Db&&) noexcept = default;
Db::~Db() = default;

DbResult<Db> Db::open(const std::filesystem::path& path) {
  // SQLite takes a C string, which ends at the first NUL: a path with one inside would open a
  // different, shorter name.
  const std::string& name = path.native();
  if (name.find('\0') != std::string::npos) {
    return std::unexpected(DbError::database("path contains a NUL byte"));
  }
  sqlite3* handle = nullptr;
  // NOMUTEX leaves the locking between threads to Connection's mutex. With URI set, a name that
  // starts with "file:" is read as a URI and not as a plain path.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
  // Wrapped before the code is looked at, because SQLite can hand back a handle even when opening
  // fails. The handle is then closed on each return below, after its error text has been read.
  auto connection = std::make_unique<Connection>(handle);
  if (code != SQLITE_OK) return std::unexpected(sqlite::error_of(handle));
  // A file whose journal cannot switch to WAL still works in the mode it has.
  (void)sqlite::exec(handle, "PRAGMA journal_mode = WAL;");
  if (auto ready = init(handle); !ready) return std::unexpected(ready.error());
  return Db(std::move(connection));
}

// quick_check answers with the single row "ok" or with one row for each problem. Problems are
// gathered and joined, so two rows "a" and "b" give "a; b", and the error is marked as a damaged
// file. A failure to run the check itself returns the engine's error instead.
DbResult<void> Db::check_integrity() const {
  std::lock_guard lock(connection_->mutex);
  auto check = Statement::prepare(connection_->handle, "PRAGMA quick_check");
  if (!check) return std::unexpected(check.error());
  std::vector<std::string> problems;
  for (;;) {
    auto more = check->step();
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    auto line = check->text(0);
    if (!line) return std::unexpected(line.error());
    if (*line != "ok") problems.push_back(std::move(*line));
  }
  if (problems.empty()) return {};
  return std::unexpected(DbError::database(fmt::format("{}", fmt::join(problems, "; ")), true));
}

DbResult<void> Db::recent_add(const RecentEntry& entry) const {
  return recent_add_at(entry, recovery::now_ms());
}

// Adds or refreshes one entry and trims the list in a single transaction, so a failure in either
// step leaves the list as it was.
DbResult<void> Db::recent_add_at(const RecentEntry& entry, std::uint64_t now_ms) const {
  sqlite3* db = connection_->handle;
  std::lock_guard lock(connection_->mutex);
  // Immediate: a deferred transaction that read first cannot wait for another process's write lock
  // under WAL (its snapshot would be stale), so it would fail at once instead of waiting its 5 s.
  return in_transaction(db, "BEGIN IMMEDIATE", [&]() -> Status {
    auto newest = sqlite::query_int64(db, "SELECT COALESCE(MAX(last_opened_at), 0) FROM recent_files");
    if (!newest) return std::unexpected(newest.error());
    // Stays at the maximum, since adding one to it would overflow.
    const std::int64_t after_newest = *newest == i64_max ? i64_max : *newest + 1;
    // The entry opened last must sort first even if the clock was set back or two calls fall in
    // one millisecond. With the newest stamp at 1000 and the clock at 900 the new stamp is 1001;
    // with the clock at 5000 it is 5000.
    const std::int64_t stamp = std::max(clamp_to_i64(now_ms), after_newest);

    // A path already listed keeps its row and id and gets the new stamp. COALESCE keeps the known
    // type and size when the new entry comes without them, so a call that has only the path erases
    // nothing.
    auto insert = Statement::prepare(
        db,
        "INSERT INTO recent_files (file_path, last_opened_at, file_type, width, height) "
        "VALUES (?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(file_path) DO UPDATE SET last_opened_at = excluded.last_opened_at, "
        "file_type = COALESCE(excluded.file_type, file_type), "
        "width = COALESCE(excluded.width, width), height = COALESCE(excluded.height, height)");
    if (!insert) return std::unexpected(insert.error());
    // All five binds run, in order, before the first result is looked at; the first failure among
    // them is the one returned.
    for (auto bound : {insert->bind(1, std::string_view(entry.file_path)), insert->bind(2, stamp),
                       insert->bind(3, entry.file_type), insert->bind(4, entry.width),
                       insert->bind(5, entry.height)}) {
      if (!bound) return bound;
    }
    if (auto s = insert->run(); !s) return s;

    // Runs after the insert so that the new row counts towards the limit. The order is the one
    // `recent_list` uses, so the rows dropped are those at the end of that list.
    auto trim = Statement::prepare(db,
                                   "DELETE FROM recent_files WHERE id NOT IN (SELECT id FROM recent_files "
                                   "ORDER BY last_opened_at DESC, id DESC LIMIT ?1)");
    if (!trim) return std::unexpected(trim.error());
    if (auto s = trim->bind(1, recent_files_kept); !s) return s;
    return trim->run();
  });
}

// Returns newest first, with the higher id first among equal stamps. One unreadable row fails the
// whole call; no partial list is returned.
DbResult<std::vector<RecentRow>> Db::recent_list(std::size_t limit) const {
  sqlite3* db = connection_->handle;
  std::lock_guard lock(connection_->mutex);
  auto select = Statement::prepare(db,
                                   "SELECT file_path, last_opened_at, file_type, width, height FROM "
                                   "recent_files ORDER BY last_opened_at DESC, id DESC LIMIT ?1");
  if (!select) return std::unexpected(select.error());
  // To SQLite a negative LIMIT means no limit, so a huge value is clamped rather than wrapped. A
  // limit of 0 gives an empty list.
  if (auto s = select->bind(1, clamp_to_i64(limit)); !s) return std::unexpected(s.error());
  std::vector<RecentRow> rows;
  for (;;) {
    auto more = select->step();
    if (!more) return std::unexpected(more.error());
    if (!*more) return rows;
    auto path = select->text(0);
    auto stamp = select->integer(1);
    auto type = select->optional_text(2);
    auto width = select->optional_u32(3);
    auto height = select->optional_u32(4);
    if (!path) return std::unexpected(path.error());
    if (!stamp) return std::unexpected(stamp.error());
    if (!type) return std::unexpected(type.error());
    if (!width) return std::unexpected(width.error());
    if (!height) return std::unexpected(height.error());
    rows.push_back({std::move(*path), *stamp, std::move(*type), *width, *height});
  }
}

// The table stays. The next entry then finds no newest stamp, counts it as 0 and takes its time
// from the clock.
DbResult<void> Db::recent_clear() const {
  std::lock_guard lock(connection_->mutex);
  return sqlite::exec(connection_->handle, "DELETE FROM recent_files");
}

// A repeated id replaces the paths and the update time, but created_at is left out of the update,
// so the first one written stays. One statement is atomic by itself and needs no explicit
// transaction.
DbResult<void> Db::recovery_upsert(const RecoveryRow& row) const {
  sqlite3* db = connection_->handle;
  std::lock_guard lock(connection_->mutex);
  auto upsert = Statement::prepare(
      db,
      "INSERT INTO recovery_sessions (id, source_path, recovery_path, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5) "
      "ON CONFLICT(id) DO UPDATE SET source_path = excluded.source_path, "
      "recovery_path = excluded.recovery_path, updated_at = excluded.updated_at");
  if (!upsert) return std::unexpected(upsert.error());
  for (auto bound : {upsert->bind(1, std::string_view(row.id)), upsert->bind(2, row.source_path),
                     upsert->bind(3, std::string_view(row.recovery_path)),
                     upsert->bind(4, clamp_to_i64(row.created_at)),
                     upsert->bind(5, clamp_to_i64(row.updated_at))}) {
    if (!bound) return bound;
  }
  return upsert->run();
}

// An id that is not there matches no row and still counts as success. Only the row goes; the
// session's folder is left to the recovery store.
DbResult<void> Db::recovery_delete(const std::string& id) const {
  std::lock_guard lock(connection_->mutex);
  auto remove = Statement::prepare(connection_->handle, "DELETE FROM recovery_sessions WHERE id = ?1");
  if (!remove) return std::unexpected(remove.error());
  if (auto s = remove->bind(1, std::string_view(id)); !s) return s;
  return remove->run();
}

DbResult<std::vector<RecoveryRow>> Db::recovery_list() const {
  std::lock_guard lock(connection_->mutex);
  auto select = Statement::prepare(connection_->handle,
                                   "SELECT id, source_path, recovery_path, created_at, updated_at FROM "
                                   "recovery_sessions ORDER BY updated_at DESC, id ASC");
  if (!select) return std::unexpected(select.error());
  std::vector<RecoveryRow> rows;
  for (;;) {
    auto more = select->step();
    if (!more) return std::unexpected(more.error());
    if (!*more) return rows;
    auto id = select->text(0);
    auto source = select->optional_text(1);
    auto folder = select->text(2);
    auto created = select->integer(3);
    auto updated = select->integer(4);
    if (!id) return std::unexpected(id.error());
    if (!source) return std::unexpected(source.error());
    if (!folder) return std::unexpected(folder.error());
    if (!created) return std::unexpected(created.error());
    if (!updated) return std::unexpected(updated.error());
    // A negative time in the file becomes 0; a plain cast would make -1 the latest time possible.
    auto unsigned_time = [](std::int64_t ms) { return ms < 0 ? 0 : static_cast<std::uint64_t>(ms); };
    rows.push_back({std::move(*id), std::move(*source), std::move(*folder), unsigned_time(*created),
                    unsigned_time(*updated)});
  }
}

// A key that was never set gives an empty optional, which differs from a stored JSON null. Stored
// text that does not parse is an error of the invalid kind, not of the database kind.
DbResult<std::optional<lv_base::json::Json>> Db::pref_get(const std::string& key) const {
  std::optional<std::string> text;
  {
    // The lock covers only the query. The text is moved into a string of our own, so parsing needs
    // neither the statement nor the connection.
    std::lock_guard lock(connection_->mutex);
    auto select = Statement::prepare(connection_->handle, "SELECT value FROM preferences WHERE key = ?1");
    if (!select) return std::unexpected(select.error());
    if (auto s = select->bind(1, std::string_view(key)); !s) return std::unexpected(s.error());
    auto row = select->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::optional<lv_base::json::Json>{};
    auto value = select->text(0);
    if (!value) return std::unexpected(value.error());
    text = std::move(*value);
  }
  auto parsed = lv_base::json::parse_strict(*text);
  if (!parsed) {
    return std::unexpected(DbError::invalid(
        fmt::format("preference {} is not valid JSON: {}", lv_base::utf8::quoted(key), parsed.error().message)));
  }
  return std::optional<lv_base::json::Json>(std::move(*parsed));
}

DbResult<void> Db::pref_set(const std::string& key, const lv_base::json::Json& value) const {
  // The text and the time are made before locking, so other threads wait only for the write
  // itself.
  const std::string text = lv_base::json::to_compact_text(value);
  const std::int64_t now = clamp_to_i64(recovery::now_ms());
  std::lock_guard lock(connection_->mutex);
  auto upsert = Statement::prepare(connection_->handle,
                                   "INSERT INTO preferences (key, value, updated_at) VALUES (?1, ?2, ?3) "
                                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value, "
                                   "updated_at = excluded.updated_at");
  if (!upsert) return std::unexpected(upsert.error());
  for (auto bound : {upsert->bind(1, std::string_view(key)), upsert->bind(2, std::string_view(text)),
                     upsert->bind(3, now)}) {
    if (!bound) return bound;
  }
  return upsert->run();
}

}  // namespace lv_db
