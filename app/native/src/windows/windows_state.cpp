/*
 * Keeps what the window subsystem knows about each window in maps keyed by label, each behind its
 * own lock. Paths go in through ready_else_queue and come out through page_ready, and both hold
 * the ready lock across their check and the queue. For a drag, note_move hands out a generation,
 * settle accepts only the newest one, and rest_on then swaps the stored screen. forget clears a
 * closed window's entries one lock at a time.
 */
#include "windows/windows_state.hpp"

#include <limits>
#include <utility>

namespace lv_app_lib::windows {

bool is_recording_window(const std::string& label) { return label.starts_with("rec-"); }

void WindowsState::queue(const std::string& label, const std::vector<std::string>& paths) {
  // Returning here keeps pending_[label] from creating an empty entry.
  if (paths.empty()) return;
  std::lock_guard lock(pending_mutex_);
  auto& waiting = pending_[label];
  waiting.insert(waiting.end(), paths.begin(), paths.end());
}

std::vector<std::string> WindowsState::take(const std::string& label) {
  std::lock_guard lock(pending_mutex_);
  auto found = pending_.find(label);
  if (found == pending_.end()) return {};
  std::vector<std::string> paths = std::move(found->second);
  pending_.erase(found);
  return paths;
}

std::vector<std::string> WindowsState::page_ready(const std::string& label) {
  // Held through take: otherwise ready_else_queue could see the page as not ready, and queue its
  // paths just after they were collected, where they would wait for another page_ready.
  std::lock_guard lock(ready_mutex_);
  ready_.insert(label);
  ui_seen_.store(true);
  return take(label);
}

bool WindowsState::ready_else_queue(const std::string& label, const std::vector<std::string>& paths) {
  std::lock_guard lock(ready_mutex_);
  if (ready_.contains(label)) return true;
  queue(label, paths);
  return false;
}

void WindowsState::page_gone(const std::string& label) {
  std::lock_guard lock(ready_mutex_);
  ready_.erase(label);
}

void WindowsState::set_dirty(const std::string& label, std::uint32_t count) {
  std::lock_guard lock(dirty_mutex_);
  if (count > 0) {
    dirty_[label] = count;
  } else {
    dirty_.erase(label);
  }
}

std::uint32_t WindowsState::unsaved() const {
  std::lock_guard lock(dirty_mutex_);
  std::uint32_t sum = 0;
  // With a sum of 4294967290 and a count of 10, only 5 still fit, so the sum becomes 4294967295
  // and stays there.
  for (const auto& [label, count] : dirty_) {
    // A wrapped sum could come out as 0 and let the program quit with work unsaved.
    sum = count > std::numeric_limits<std::uint32_t>::max() - sum ? std::numeric_limits<std::uint32_t>::max()
                                                                   : sum + count;
  }
  return sum;
}

void WindowsState::set_last_focused(const std::string& label) {
  std::lock_guard lock(focus_mutex_);
  last_focused_ = label;
}

std::optional<std::string> WindowsState::last_focused() const {
  std::lock_guard lock(focus_mutex_);
  return last_focused_;
}

lv_shell::PixelPoint WindowsState::home_screen(const std::string& label, lv_shell::PixelPoint current) {
  std::lock_guard lock(screens_mutex_);
  // Only the first call stores `current`; later calls return the stored origin, so a drag keeps
  // its starting screen.
  return screens_.try_emplace(label, current).first->second;
}

std::uint64_t WindowsState::note_move(const std::string& label, bool crossing) {
  std::lock_guard lock(moves_mutex_);
  Move& move = moves_[label];
  ++move.generation;
  // Crossing sticks: moves noted false, true, false settle as true, under generation 3.
  move.crossing = move.crossing || crossing;
  return move.generation;
}

std::optional<bool> WindowsState::settle(const std::string& label, std::uint64_t generation) {
  std::lock_guard lock(moves_mutex_);
  auto found = moves_.find(label);
  if (found == moves_.end() || found->second.generation != generation) return std::nullopt;
  const bool crossing = found->second.crossing;
  moves_.erase(found);
  return crossing;
}

std::optional<lv_shell::PixelPoint> WindowsState::rest_on(const std::string& label, lv_shell::PixelPoint screen) {
  std::lock_guard lock(screens_mutex_);
  auto [entry, added] = screens_.try_emplace(label, screen);
  if (added) return std::nullopt;
  // The old origin is returned even when it equals `screen`.
  return std::exchange(entry->second, screen);
}

bool WindowsState::is_dragging(const std::string& label) const {
  std::lock_guard lock(moves_mutex_);
  return moves_.contains(label);
}

// The scopes release each lock before the next is taken, so no lock order arises here; set_dirty
// takes its own lock.
void WindowsState::forget(const std::string& label) {
  {
    std::lock_guard lock(screens_mutex_);
    screens_.erase(label);
  }
  {
    std::lock_guard lock(moves_mutex_);
    moves_.erase(label);
  }
  {
    std::lock_guard lock(pending_mutex_);
    pending_.erase(label);
  }
  set_dirty(label, 0);
  {
    std::lock_guard lock(ready_mutex_);
    ready_.erase(label);
  }
  std::lock_guard lock(focus_mutex_);
  if (last_focused_ == label) last_focused_.reset();
}

}  // namespace lv_app_lib::windows
