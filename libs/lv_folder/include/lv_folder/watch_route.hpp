#pragma once
// What a window watches and what it is told: the watched paths as routes, the kinds of change, and
// which changed paths concern which route.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lv_base/json_read.hpp"

namespace lv_folder::watch {

enum class ChangeKind { modified = 0, removed = 1, created = 2 };

// "modified", "removed" or "created".
std::string_view kind_text(ChangeKind kind);

// The kind a burst of two changes to one route leaves: a creation undone by a removal reads as
// removed, a removal undone by a creation as modified, a creation followed by edits stays created.
ChangeKind merged(ChangeKind pending, ChangeKind next);

struct Change {
  std::string path;  // the route's key, never the path of the file inside that changed
  ChangeKind kind;
  bool operator==(const Change&) const = default;
};

// {"path", "kind"}.
lv_base::json::Json to_json(const Change& change);

// The path with links, "." and ".." resolved; for a path that does not exist (yet or any more) its
// resolved parent joined with its last component, so a file can be watched before it appears. A
// relative path is taken from the working folder. None when neither resolves or the path holds a NUL.
std::optional<std::filesystem::path> canonical(const std::filesystem::path& path);

struct Route {
  std::string key;             // the path as the window gave it
  std::filesystem::path path;  // its canonical form
  bool is_dir = false;         // an existing folder when the watcher was built

  // The route's own path, or for a folder a listable, visible file directly inside it; changes deeper
  // in subfolders never match.
  bool matches(const std::filesystem::path& changed) const;
};

// A route for a path that can be resolved; none for a path that is not UTF-8, cannot be resolved, or
// is a file without a parent folder to watch.
std::optional<Route> route_for(std::string key);

// The folder a route's events come from: the folder itself, or the file's parent.
std::filesystem::path watched_folder(const Route& route);

}  // namespace lv_folder::watch
