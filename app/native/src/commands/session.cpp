/*
 * Keeps preferences, recent files and recovery sessions in the session's storage and answers the
 * page from it. Storage may be absent, so the commands look at session->inner first: without it,
 * reading a preference or a list answers null or an empty list, discarding counts as done, and the
 * rest fail with storage_unavailable. A recovery session gets its id from recovery_begin, is
 * written under an id by recovery_save, and ends in recovery_restore or recovery_discard. The open
 * pictures live in the AppState store, from which a save fetches them and into which a restore
 * puts them back.
 */
#include <nlohmann/json.hpp>

#include "commands/bodies.hpp"
#include "json_or_null.hpp"
#include "lv_engine/summary.hpp"
#include "session/inner.hpp"
#include "session/recents.hpp"

namespace lv_app_lib::commands {

namespace {

constexpr std::uint32_t default_recent_limit = 50;

// Turns a call without a value into an answer: null on success, else its error. The overload below
// takes a database error instead and translates it first, so callers can pass either kind of
// result.
Outcome done_or(std::expected<void, CmdError> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return Json(nullptr);
}

Outcome done_or(std::expected<void, lv_db::DbError> result) {
  if (!result) return std::unexpected(session::db_err(result.error()));
  return Json(nullptr);
}

}  // namespace

Outcome pref_get(Context&, std::shared_ptr<SessionState> session, std::string key) {
  if (!session->inner) return Json(nullptr);
  auto value = session->inner->db.pref_get(key);
  if (!value) return std::unexpected(session::db_err(value.error()));
  // Two layers have been opened by now: the outer one is a database failure, the inner one a key
  // with no stored value. The latter answers null, just as a stored null does.
  return value->value_or(Json(nullptr));
}

Outcome pref_set(Context&, std::shared_ptr<SessionState> session, std::string key, JsonValue value) {
  if (!session->inner) return std::unexpected(session::storage_unavailable());
  return done_or(session->inner->db.pref_set(key, value.value));
}

Outcome recent_add(Context&, std::shared_ptr<SessionState> session, AppHandle& app, std::string path,
                   std::optional<std::string> file_type, std::optional<std::uint32_t> width,
                   std::optional<std::uint32_t> height) {
  if (!session->inner) return std::unexpected(session::storage_unavailable());
  // Pictures rendered from PDF pages are scratch files, never recent files.
  if (session::is_pdf_page_picture(path)) return Json(nullptr);
  auto added = session->inner->db.recent_add({std::move(path), std::move(file_type), width, height});
  if (!added) return std::unexpected(session::db_err(added.error()));
  // Announced only after the database has taken the entry, so a failed addition sends no notice.
  session::notify_recents(app, *session);
  return Json(nullptr);
}

Outcome recent_clear(Context&, std::shared_ptr<SessionState> session, AppHandle& app) {
  if (!session->inner) return std::unexpected(session::storage_unavailable());
  if (auto cleared = session->inner->db.recent_clear(); !cleared) {
    return std::unexpected(session::db_err(cleared.error()));
  }
  session::notify_recents(app, *session);
  return Json(nullptr);
}

Outcome recent_list(Context&, std::shared_ptr<SessionState> session, std::optional<std::uint32_t> limit) {
  if (!session->inner) return Json::array();
  auto rows = session->inner->db.recent_list(limit.value_or(default_recent_limit));
  if (!rows) return std::unexpected(session::db_err(rows.error()));
  return session::recent_files(*rows);
}

Outcome recovery_begin(Context&, std::shared_ptr<SessionState> session, std::string window) {
  if (!session->inner) return std::unexpected(session::storage_unavailable());
  return Json(session::make_session_id(window, lv_db::recovery::now_ms()));
}

Outcome recovery_save(Context&, std::shared_ptr<SessionState> session, std::shared_ptr<AppState> state,
                      std::string session_id, std::vector<session::RecoveryItem> items) {
  if (!session->inner) return std::unexpected(session::storage_unavailable());
  // Gives save_session the pixels by document id, so the session code is handed a function and not
  // the picture store; a picture that cannot be fetched comes back as a command error.
  auto pictures = [&state](std::uint64_t doc_id) -> std::expected<lv_engine::Raster, CmdError> {
    auto picture = state->store.full_image(doc_id);
    if (!picture) return std::unexpected(CmdError::from(std::move(picture.error())));
    return std::move(*picture);
  };
  return done_or(session::save_session(*session->inner, session_id, std::move(items), pictures));
}

Outcome recovery_list(Context&, std::shared_ptr<SessionState> session) {
  if (!session->inner) return Json::array();
  return session::orphaned_sessions(session->inner->store);
}

Outcome recovery_restore(Context&, std::shared_ptr<SessionState> session, std::shared_ptr<AppState> state,
                         std::string session_id) {
  if (!session->inner) return std::unexpected(session::storage_unavailable());
  auto loaded = session::load_session(session->inner->store, session_id, state->max_pixels);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  Json restored = Json::array();
  for (session::LoadedItem& entry : *loaded) {
    const session::SourceState source = session::source_state(entry.item);
    // Stays null for an item that came without a picture; otherwise the picture enters the store
    // and the page gets its summary.
    Json image(nullptr);
    if (entry.picture) {
      auto summary = state->store.insert_derived(std::move(*entry.picture), entry.item.file_name);
      if (!summary) return std::unexpected(CmdError::from(std::move(summary.error())));
      image = lv_engine::to_json(*summary);
    }
    Json item = Json::object();
    item["key"] = entry.item.key;
    item["sourcePath"] = json_or_null(entry.item.source_path);
    item["fileName"] = entry.item.file_name;
    item["annotations"] = entry.item.annotations;
    item["crop"] = entry.item.crop;
    item["image"] = std::move(image);
    // A source file that is missing and one that has changed are reported to the page alike.
    item["sourceChanged"] = source.missing || source.changed;
    restored.push_back(std::move(item));
  }
  return restored;
}

Outcome recovery_discard(Context&, std::shared_ptr<SessionState> session, std::string session_id) {
  if (!session->inner) return Json(nullptr);
  session::Inner& inner = *session->inner;
  // Held until the answer is made, since delete_session works on the owner locks that this mutex
  // guards.
  std::lock_guard lock(inner.owner_locks_mutex);
  return done_or(inner.delete_session(inner.owner_locks, session_id));
}

}  // namespace lv_app_lib::commands
