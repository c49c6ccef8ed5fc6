/*
 * Keeps the watchers in a map by window label, with one mutex around every access; erasing an
 * entry destroys its watcher.
 */
#include "files/watch_state.hpp"

#include <utility>

namespace lv_app_lib::files {

void WatchState::replace(const std::string& window, lv_folder::watch::Watcher watcher) {
  std::lock_guard lock(mutex_);
  // Assigns over an existing entry, so a repeated request from one window never leaves two
  // watchers in the map.
  watchers_.insert_or_assign(window, std::move(watcher));
}

void WatchState::remove(const std::string& window) {
  std::lock_guard lock(mutex_);
  watchers_.erase(window);
}

void WatchState::clear() {
  std::lock_guard lock(mutex_);
  watchers_.clear();
}

std::size_t WatchState::count() const {
  std::lock_guard lock(mutex_);
  return watchers_.size();
}

void on_window_event(WatchState& watches, const lv_shell::WindowEvent& event) {
  if (event.kind == lv_shell::WindowEventKind::destroyed) watches.remove(event.label);
}

}  // namespace lv_app_lib::files
