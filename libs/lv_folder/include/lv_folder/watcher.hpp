#pragma once
// Watches the folders and files one window shows and hands it one change per watched path once the
// path has been quiet for the quiet period. Each watcher has one thread, "lv-folder-watch", that reads
// the kernel's file events (inotify, folders without their subfolders) and keeps the pending changes;
// the sink is called on that thread. A watched folder that goes away and is made again is watched again.

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "lv_base/io_error.hpp"
#include "lv_folder/watch_route.hpp"

namespace lv_folder::watch {

using Sink = std::function<void(const Change&)>;

class Watcher {
 public:
  // Paths that cannot be resolved and folders that cannot be watched are passed over: a watcher of
  // none of its paths still works and sends nothing. Fails only when the kernel refuses the event
  // descriptors or the thread.
  static std::expected<Watcher, lv_base::IoError> start(std::span<const std::string> paths, Sink sink);

  Watcher(Watcher&&) noexcept;
  Watcher& operator=(Watcher&&) noexcept;
  // Stops watching and waits for the thread, so nothing is sent once it returns; changes still
  // waiting for quiet are dropped.
  ~Watcher();

 private:
  struct Running;
  explicit Watcher(std::unique_ptr<Running> running);
  std::unique_ptr<Running> running_;
};

}  // namespace lv_folder::watch
