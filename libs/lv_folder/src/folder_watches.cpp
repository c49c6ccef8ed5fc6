#include "folder_watches.hpp"

#include <sys/inotify.h>

#include <algorithm>

#include "inotify_events.hpp"

namespace lv_folder::watch {

namespace fs = std::filesystem;

int FolderWatches::add(const fs::path& path) {
  // The same mask for a folder and a lookout: a folder that is both keeps one watch that serves both.
  const int watch = ::inotify_add_watch(inotify_, path.c_str(), watched_events());
  if (watch >= 0) watched_.insert_or_assign(watch, path);
  return watch;
}

void FolderWatches::watch(const fs::path& folder) {
  const int watch = add(folder);
  if (watch >= 0) folders_.push_back(Folder{folder, watch, true});
}

const fs::path* FolderWatches::folder_of(int watch) const {
  auto found = watched_.find(watch);
  return found == watched_.end() ? nullptr : &found->second;
}

void FolderWatches::arm(Folder& folder) {
  fs::path at = folder.path;
  int watch = add(at);
  while (watch < 0 && at.has_relative_path()) {
    at = at.parent_path();
    watch = add(at);
  }
  // Whatever is made below `at` from now on is reported; what was made before the watch is looked
  // for now, one level at a time.
  while (watch >= 0 && at != folder.path) {
    const fs::path next = at / *folder.path.lexically_relative(at).begin();
    const int deeper = add(next);
    if (deeper < 0) break;
    at = next;
    watch = deeper;
  }
  folder.watch = watch;
  folder.armed = watch >= 0 && at == folder.path;
}

std::vector<fs::path> FolderWatches::arm_missing(int lookout) {
  std::vector<fs::path> again;
  for (Folder& folder : folders_) {
    if (folder.armed || (lookout >= 0 && folder.watch != lookout)) continue;
    arm(folder);
    if (folder.armed) again.push_back(folder.path);
  }
  return again;
}

void FolderWatches::give_back_unused() {
  std::erase_if(watched_, [&](const auto& entry) {
    const auto used = [&](const Folder& folder) { return folder.watch == entry.first; };
    if (std::any_of(folders_.begin(), folders_.end(), used)) return false;
    ::inotify_rm_watch(inotify_, entry.first);
    return true;
  });
}

std::vector<fs::path> FolderWatches::note(int watch, std::uint32_t mask) {
  std::vector<fs::path> again;
  if (mask & IN_Q_OVERFLOW) {
    again = arm_missing(-1);
  } else if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
    if (watched_.erase(watch) == 0) return again;
    // A folder moved away keeps its watch and would go on reporting from its new place.
    ::inotify_rm_watch(inotify_, watch);
    for (Folder& folder : folders_)
      if (folder.watch == watch) folder.armed = false;
    again = arm_missing(watch);
  } else if (mask & (IN_CREATE | IN_MOVED_TO)) {
    if (!watched_.contains(watch)) return again;
    again = arm_missing(watch);
  } else {
    return again;
  }
  give_back_unused();
  return again;
}

}  // namespace lv_folder::watch
