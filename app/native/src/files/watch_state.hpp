#pragma once
// The folder watcher of each window, by window label: at most one per window, replaced by the
// window's next request and dropped when the window goes. Any thread.

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include "lv_folder/watcher.hpp"
#include "lv_shell/window_event.hpp"

namespace lv_app_lib::files {

class WatchState {
 public:
  // The window's previous watcher, if any, is stopped before this returns.
  void replace(const std::string& window, lv_folder::watch::Watcher watcher);
  // Stops the window's watcher; nothing happens when it has none.
  void remove(const std::string& window);
  // Stops them all, before what their senders reach goes away.
  void clear();
  std::size_t count() const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, lv_folder::watch::Watcher> watchers_;
};

// A window that is destroyed stops its watching. UI thread.
void on_window_event(WatchState& watches, const lv_shell::WindowEvent& event);

}  // namespace lv_app_lib::files
