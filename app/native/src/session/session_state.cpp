/*
 * Opens the session storage at start and gives the rest of the program access to it. setup creates
 * the data folder, opens the database and the recovery store, drops stale sessions and then
 * registers the shared state. When opening fails it registers a state without storage, so
 * preference reads find nothing, preference writes are logged and dropped, and the program runs
 * on. Deleting a session touches the owner lock, the folder and the row, in that order.
 */
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "lv_db/workspace_file.hpp"
#include "session/inner.hpp"

namespace lv_app_lib::session {

namespace {

constexpr std::string_view database_file = "workspace.db";
constexpr std::string_view recovery_folder = "recovery";
constexpr std::uint64_t longest_kept_ms = 2'592'000'000;  // 30 days

// Null both when no state is registered and when storage failed to open, so callers need one test.
// The shared pointer keeps the storage alive while they use it.
std::shared_ptr<Inner> inner_of(const AppHandle& app) {
  auto state = app.states().get<SessionState>();
  return state ? state->inner : nullptr;
}

std::expected<std::shared_ptr<Inner>, std::string> open_storage(
    const std::expected<std::filesystem::path, std::string>& data_dir) {
  if (!data_dir) return std::unexpected(fmt::format("no app data directory: {}", data_dir.error()));
  std::error_code ec;
  std::filesystem::create_directories(*data_dir, ec);
  if (ec) return std::unexpected(fmt::format("cannot create {}: {}", data_dir->string(), ec.message()));
  // The folder must exist by now, as the database file is created inside it.
  auto opened = lv_db::open_workspace(*data_dir / database_file, lv_db::recovery::now_ms());
  if (!opened) return std::unexpected(opened.error().text());
  // Said once: the next start finds the new file sound.
  if (const auto& aside = opened->set_aside) {
    spdlog::warn("workspace database was damaged ({}); it was kept as {} and a new one was started",
                 aside->damage, aside->path.string());
  }
  return std::make_shared<Inner>(std::move(opened->db),
                                 lv_db::recovery::RecoveryStore(*data_dir / recovery_folder));
}

// Sessions nobody saved for a month go, and so do rows whose folder went some other way.
void drop_stale_sessions(const Inner& inner) {
  // The store removes the folders and returns their ids, whose rows then go too.
  for (const std::string& id : inner.store.purge_older_than(longest_kept_ms, lv_db::recovery::now_ms())) {
    (void)inner.db.recovery_delete(id);
  }
  auto rows = inner.db.recovery_list();
  if (!rows) return;
  for (const lv_db::RecoveryRow& row : *rows) {
    struct stat info {};
    // This catches rows left behind when a folder was removed but its row was not, as when
    // delete_session fails at its last step.
    if (::stat(row.recovery_path.c_str(), &info) != 0) (void)inner.db.recovery_delete(row.id);
  }
}

}  // namespace

CmdError storage_unavailable() { return {ErrorCode::unavailable, "session storage is unavailable"}; }

CmdError db_err(const lv_db::DbError& error) {
  switch (error.kind()) {
    case lv_db::DbError::Kind::io:
      return CmdError::from(error.io_error());
    case lv_db::DbError::Kind::database:
      return {ErrorCode::io, error.text()};
    case lv_db::DbError::Kind::invalid:
      break;
  }
  return CmdError::invalid(error.detail());
}

std::expected<void, CmdError> Inner::delete_session(OwnerLocks& locks, const std::string& id) const {
  // Erasing an id that is not in the map does nothing, so a session without a held lock can be
  // deleted too.
  locks.erase(id);  // closing the handle releases the lock
  if (auto removed = store.delete_session(id); !removed) return std::unexpected(db_err(removed.error()));
  if (auto removed = db.recovery_delete(id); !removed) return std::unexpected(db_err(removed.error()));
  return {};
}

void setup(std::expected<std::filesystem::path, std::string> data_dir, ManagedStates& states) {
  auto inner = open_storage(data_dir);
  if (!inner) {
    spdlog::warn("session storage unavailable: {}", inner.error());
    // Registered even without storage, so that code looking up the state finds one and sees the
    // null `inner`.
    states.manage(std::make_shared<SessionState>());
    return;
  }
  // Runs before the state is registered, so no command can be using the sessions yet.
  drop_stale_sessions(**inner);
  states.manage(std::make_shared<SessionState>(SessionState{std::move(*inner)}));
}

std::optional<lv_base::json::Json> pref_value(AppHandle& app, std::string_view key) {
  auto inner = inner_of(app);
  if (!inner) return std::nullopt;
  auto value = inner->db.pref_get(std::string(key));
  if (!value) {
    spdlog::warn("cannot read preference {}: {}", key, value.error().text());
    return std::nullopt;
  }
  return std::move(*value);
}

void set_pref_value(AppHandle& app, std::string_view key, const lv_base::json::Json& value) {
  auto inner = inner_of(app);
  if (!inner) {
    spdlog::warn("cannot save preference {}: session storage is unavailable", key);
    return;
  }
  if (auto saved = inner->db.pref_set(std::string(key), value); !saved) {
    spdlog::warn("cannot save preference {}: {}", key, saved.error().text());
  }
}

// Deletes the sessions the store lists as this process's own. One that cannot be deleted is logged
// and the rest still go.
void discard_own_recovery(AppHandle& app) {
  auto inner = inner_of(app);
  if (!inner) return;
  // Taken once around the loop, because delete_session changes the map and does not lock for
  // itself.
  std::lock_guard lock(inner->owner_locks_mutex);
  for (const std::string& id : inner->store.own_session_ids()) {
    if (auto deleted = inner->delete_session(inner->owner_locks, id); !deleted) {
      spdlog::warn("cannot delete recovery session {}: {}", id, deleted.error().message);
    }
  }
  // Releases locks whose sessions the store did not list.
  inner->owner_locks.clear();
}

}  // namespace lv_app_lib::session
