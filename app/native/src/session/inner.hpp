#pragma once
// What the session commands share: the database, the recovery store and the owner locks this process
// holds, and the mapping of their failures to command errors.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lv_app_lib/cmd_error.hpp"
#include "lv_app_lib/session.hpp"
#include "lv_db/db.hpp"
#include "lv_db/recovery_store.hpp"

namespace lv_app_lib::session {

// Taken before the database's own lock, never the other way round.
using OwnerLocks = std::map<std::string, lv_db::recovery::OwnerLock, std::less<>>;

struct Inner {
  lv_db::Db db;
  lv_db::recovery::RecoveryStore store;
  std::mutex owner_locks_mutex;
  OwnerLocks owner_locks;

  // Releases the session's lock, removes its folder, then its row. `locks` is `owner_locks`, which the
  // caller holds locked. Stops at the first failure: a folder that stays keeps its row.
  std::expected<void, CmdError> delete_session(OwnerLocks& locks, const std::string& id) const;
};

// Code "unavailable", "session storage is unavailable".
CmdError storage_unavailable();

// Database failures as code "io" with the full text, I/O failures as the core maps them, refused data
// as code "invalid" with the bare text.
CmdError db_err(const lv_db::DbError& error);

// Whether some component of the path (not the root, "." or "..") is the PDF page-picture folder.
bool is_pdf_page_picture(std::string_view path);

}  // namespace lv_app_lib::session
