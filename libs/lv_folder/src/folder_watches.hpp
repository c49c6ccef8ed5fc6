#pragma once
// The kernel watches of one watcher's folders. A watched folder that goes (deleted, moved away, its file
// system unmounted) is looked out for: the nearest folder above it that still exists is watched in its
// place until the folder is there again, so a folder that a checkout or a sync tool makes anew goes on
// being watched. Watches that no folder needs any more are given back at once.

#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <vector>

namespace lv_folder::watch {

class FolderWatches {
 public:
  // Watches on `inotify`, which the caller owns and keeps open for as long as this lives.
  explicit FolderWatches(int inotify) : inotify_(inotify) {}

  // A folder that cannot be watched now is passed over for good.
  void watch(const std::filesystem::path& folder);

  // The folder a record's watch stands for; none for a watch no longer in use. Records of a folder
  // being looked out for name what changed in it, so a folder made there again is reported too.
  const std::filesystem::path* folder_of(int watch) const;

  // Takes a record into account once it has been routed: a watched folder that went is looked out
  // for, and where something was made, or records were lost, the missing folders are tried again.
  // Returns the folders that are watched again because of it.
  std::vector<std::filesystem::path> note(int watch, std::uint32_t mask);

 private:
  struct Folder {
    std::filesystem::path path;
    int watch = -1;      // its own watch, or the lookout's, or -1 when nothing above it can be watched
    bool armed = false;  // `watch` is its own
  };
  int add(const std::filesystem::path& path);
  void arm(Folder& folder);
  std::vector<std::filesystem::path> arm_missing(int lookout);
  void give_back_unused();

  int inotify_;
  std::unordered_map<int, std::filesystem::path> watched_;
  std::vector<Folder> folders_;
};

}  // namespace lv_folder::watch
