/*
 * Turns a requested path into a Route and decides which changed paths belong to it. route_for
 * resolves the path and keeps the caller's own string as the key, watched_folder names the folder
 * to watch for it, and matches tests a changed path against it. The remaining functions fold two
 * changes into one and write a change as JSON.
 */
#include "lv_folder/watch_route.hpp"

#include <nlohmann/json.hpp>
#include <system_error>

#include "lv_base/regular_file.hpp"
#include "lv_base/utf8.hpp"
#include "lv_folder/listing.hpp"

namespace lv_folder::watch {

namespace fs = std::filesystem;

std::string_view kind_text(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::modified: return "modified";
    case ChangeKind::removed: return "removed";
    case ChangeKind::created: return "created";
  }
  return "modified";
}

// Folds a later change into one still pending. Created then modified stays created, since the file
// is still new; removed then created becomes modified, since the file was there before and is
// there again.
ChangeKind merged(ChangeKind pending, ChangeKind next) {
  if (next == ChangeKind::removed) return ChangeKind::removed;
  if (pending == ChangeKind::created) return ChangeKind::created;
  if (pending == ChangeKind::removed && next == ChangeKind::created) return ChangeKind::modified;
  return next;
}

lv_base::json::Json to_json(const Change& change) {
  lv_base::json::Json out = lv_base::json::Json::object();
  out["path"] = change.path;
  out["kind"] = kind_text(change.kind);
  return out;
}

// A path that does not exist can still be resolved if its parent does: the parent is made
// canonical and the name appended, so "link/new.png" becomes "/real/new.png" when "link" leads to
// "/real".
std::optional<fs::path> canonical(const fs::path& path) {
  if (!lv_base::check_no_nul(path)) return std::nullopt;
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (!ec) return resolved;
  // "a/b/" names "b" as much as "a/b" does.
  const fs::path trimmed = path.has_filename() ? path : path.parent_path();
  const fs::path name = trimmed.filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  fs::path parent = trimmed.parent_path();
  if (parent.empty()) parent = ".";
  fs::path folder = fs::canonical(parent, ec);
  if (ec) return std::nullopt;
  return folder / name;
}

bool Route::matches(const fs::path& changed) const {
  // The route's own path matches whatever its name or type; the filters below apply to direct
  // children of a folder route.
  if (changed == path) return true;
  if (!is_dir || !changed.has_parent_path() || changed.parent_path() != path) return false;
  const std::string name = changed.filename().string();
  if (name.empty() || name.starts_with('.') || !lv_base::utf8::is_valid(name)) return false;
  return is_supported(changed);
}

std::optional<Route> route_for(std::string key) {
  if (!lv_base::utf8::is_valid(key)) return std::nullopt;
  std::optional<fs::path> path = watch::canonical(key);
  if (!path) return std::nullopt;
  std::error_code ec;
  // A path that does not exist counts as a file here, so its parent is the folder to watch.
  const bool is_dir = fs::is_directory(*path, ec);
  if (!is_dir && !path->has_parent_path()) return std::nullopt;
  return Route{std::move(key), std::move(*path), is_dir};
}

fs::path watched_folder(const Route& route) { return route.is_dir ? route.path : route.path.parent_path(); }

}  // namespace lv_folder::watch
