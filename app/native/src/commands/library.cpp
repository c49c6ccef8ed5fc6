/*
 * Answers the page's questions about files: folder listings, file facts, change events and
 * metadata. A listing comes either from a path, which is resolved first and then scanned as a
 * folder or listed with its siblings, or from a given set of paths. Both ways end in one helper
 * that registers the entries in AppState and puts the id it gets into the answer. Watching is kept
 * per window: a new watcher takes the place of the earlier one, and its changes go to that window
 * as events.
 */
#include <fmt/format.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "commands/bodies.hpp"
#include "json_or_null.hpp"
#include "lv_base/json_write.hpp"
#include "lv_base/utf8.hpp"
#include "lv_folder/listing.hpp"
#include "lv_folder/watcher.hpp"
#include "lv_meta/metadata.hpp"

namespace lv_app_lib::commands {
namespace {

namespace fs = std::filesystem;

std::string folder_text(const fs::path& folder) { return lv_base::utf8::lossy(folder.string()); }

// Stores the listing for the thumbnail route and answers it with its id.
Json folder_listing(AppState& state, std::string folder, std::vector<lv_folder::FolderEntry> entries,
                    std::optional<std::size_t> selected) {
  Json listing = Json::object();
  // The shared list is a copy, because the loop below still reads the entries.
  listing["listingId"] = state.add_listing(std::make_shared<const FolderEntries>(entries));
  listing["folder"] = std::move(folder);
  listing["entries"] = Json::array();
  for (const lv_folder::FolderEntry& entry : entries) listing["entries"].push_back(lv_folder::to_json(entry));
  listing["selectedIndex"] = json_or_null(selected);
  return listing;
}

// The components of a path as written, without the "." and empty ones that do not change where it
// leads ("/a/./b/" is "/a/b"); a leading "." stays, since "./b" and "b" are written differently.
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> out;
  for (const fs::path& part : path) {
    // A trailing slash makes the iteration end in an empty part, which is dropped here. A ".." is
    // kept, so "/a/../b" and "/b" count as different folders.
    if (part.empty() || (part == "." && !out.empty())) continue;
    out.push_back(part);
  }
  return out;
}

}  // namespace

// Gives the folder that holds every entry, spelled as in the first one, or an empty string when
// there is none. "/a/b/x.png" with "/a/./b/y.png" gives "/a/b"; adding "/a/c/z.png" gives an empty
// string, and so does a first entry that is a bare file name.
std::string common_parent(const std::vector<lv_folder::FolderEntry>& entries) {
  if (entries.empty()) return {};
  const fs::path parent = fs::path(entries.front().path).parent_path();
  if (parent.empty()) return {};
  const std::vector<fs::path> folder = components(parent);
  for (const lv_folder::FolderEntry& entry : entries)
    if (components(fs::path(entry.path).parent_path()) != folder) return {};
  return folder_text(parent);
}

Outcome list_folder(Context&, std::shared_ptr<AppState> state, std::string path,
                    std::optional<lv_folder::SortKey> sort) {
  const lv_folder::SortKey key = sort.value_or(lv_folder::SortKey::name);
  std::error_code ec;
  // Resolves links and needs the path to exist, so a missing one ends here with an I/O error.
  // Everything below works on the resolved path, and the folder in the answer may differ from the
  // one asked for.
  const fs::path canonical = fs::canonical(path, ec);
  if (ec) return std::unexpected(CmdError::from(lv_base::IoError::from(ec)));
  if (fs::is_directory(canonical, ec)) {
    auto entries = lv_folder::scan(canonical, key);
    if (!entries) return std::unexpected(CmdError::from(std::move(entries.error())));
    return folder_listing(*state, folder_text(canonical), std::move(*entries), std::nullopt);
  }
  // The path is not a folder, so its parent is listed and the file's own place among the siblings
  // becomes the selected index.
  auto siblings = lv_folder::siblings(canonical, key);
  if (!siblings) return std::unexpected(CmdError::from(std::move(siblings.error())));
  return folder_listing(*state, folder_text(canonical.parent_path()), std::move(siblings->entries),
                        siblings->selected);
}

Outcome list_paths(Context&, std::shared_ptr<AppState> state, std::vector<std::string> paths,
                   std::optional<lv_folder::SortKey> sort) {
  auto entries = lv_folder::entries_for_paths(paths, sort);
  if (entries.empty()) return std::unexpected(CmdError::invalid("none of the paths is a supported image"));
  // Has to be worked out before the entries are moved into the listing on the next line.
  std::string folder = common_parent(entries);
  return folder_listing(*state, std::move(folder), std::move(entries), 0);
}

Outcome file_stat(Context&, std::string path) {
  Json stat = Json::object();
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  stat["exists"] = exists;
  stat["isDir"] = exists && S_ISDIR(status.st_mode);
  stat["size"] = exists ? static_cast<std::uint64_t>(status.st_size) : 0;
  // A time before 1970 has negative seconds, which the unsigned conversion below would turn into a
  // huge number, so it is answered as null.
  if (exists && status.st_mtim.tv_sec >= 0) {
    // Parts of a millisecond are cut off: 1 s and 500,900,000 ns give 1000 + 500 = 1500.
    stat["modifiedMs"] = static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000 +
                         static_cast<std::uint64_t>(status.st_mtim.tv_nsec) / 1'000'000;
  } else {
    stat["modifiedMs"] = nullptr;
  }
  return stat;
}

Outcome watch_paths(Context&, std::shared_ptr<files::WatchState> watches, AppHandle& app, std::string window,
                    std::vector<std::string> paths) {
  // An empty list is how a window stops watching.
  if (paths.empty()) {
    watches->remove(window);
    return Json(nullptr);
  }
  // The window's earlier watcher keeps watching while this one is built.
  auto watcher = lv_folder::watch::Watcher::start(paths, [app = &app, window](const lv_folder::watch::Change& change) {
    (void)app->emit_to(window, "fs-change", lv_base::json::to_compact_text(lv_folder::watch::to_json(change)));
  });
  if (!watcher) return std::unexpected(CmdError::from(std::move(watcher.error())));
  // Reached only once the new watcher has started; if the start fails, the window keeps the one it
  // had.
  watches->replace(window, std::move(*watcher));
  return Json(nullptr);
}

Outcome image_metadata(Context&, std::string path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return std::unexpected(CmdError{ErrorCode::not_found, fmt::format("{} does not exist", path)});
  }
  // Once the file is there, whatever cannot be read of it is simply not shown.
  auto metadata = lv_meta::read_file(path);
  return lv_meta::to_json(metadata ? *metadata : lv_meta::Metadata{});
}

}  // namespace lv_app_lib::commands
