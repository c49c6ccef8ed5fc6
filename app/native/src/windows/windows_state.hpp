#pragma once
// The window subsystem's shared state: paths waiting per window, unsaved counts, where each window
// last came to rest and whether it is being dragged, which pages are ready, the last focused document
// window, the frames saved by fill screen, the window counter and the quit flag. Every map has its own
// lock; whenever both are held, `ready` is taken before `pending`. Any thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lv_shell/monitor.hpp"

namespace lv_app_lib::windows {

// A window's frame in logical points: outer position, inner size, and the top of its screen's work
// area when the screen is known.
struct WindowFrame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  std::optional<double> top;
  friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

// A window whose label starts with "rec-" is a recording window, never a document window.
bool is_recording_window(const std::string& label);

class WindowsState {
 public:
  // --- paths and ready pages ---
  // Appends `paths`, in order, to what waits for `label`; an empty list changes nothing.
  void queue(const std::string& label, const std::vector<std::string>& paths);
  // What waits for `label`, now removed.
  std::vector<std::string> take(const std::string& label);
  // The page of `label` reports ready: marks it so and hands it what waited for it, in one step
  // against deliver_or_queue.
  std::vector<std::string> page_ready(const std::string& label);
  // True when the page of `label` is ready (the caller then sends the paths to it); otherwise the
  // paths were queued for the page to take when it gets ready.
  bool ready_else_queue(const std::string& label, const std::vector<std::string>& paths);
  // The page of `label` is being replaced: what comes for it waits until the new page is ready.
  void page_gone(const std::string& label);
  // True once any page has reported ready.
  bool ui_seen() const { return ui_seen_.load(); }

  // The next window number: 1, 2, 3, ... never reused.
  std::uint32_t next_window_number() { return next_id_.fetch_add(1) + 1; }

  // --- unsaved documents and quitting ---
  // A count above 0 is stored for `label`, 0 removes its entry.
  void set_dirty(const std::string& label, std::uint32_t count);
  // The sum of all counts; it stays at the largest count rather than wrap to a small one.
  std::uint32_t unsaved() const;
  void confirm_quit() { quit_confirmed_.store(true); }
  bool quit_confirmed() const { return quit_confirmed_.load(); }

  // --- focus ---
  void set_last_focused(const std::string& label);
  std::optional<std::string> last_focused() const;

  // --- drags across screens ---
  // The origin of the screen where `label` last came to rest, first set to `current`.
  lv_shell::PixelPoint home_screen(const std::string& label, lv_shell::PixelPoint current);
  // Counts one move of `label`, noting whether it crossed screens; the move's generation.
  std::uint64_t note_move(const std::string& label, bool crossing);
  // When `generation` is still the last move of `label`: ends the drag and tells whether it crossed
  // screens. None when a later move came (its own settling will act) or the window is gone.
  std::optional<bool> settle(const std::string& label, std::uint64_t generation);
  // Records the screen where `label` came to rest; the origin it replaces, if any.
  std::optional<lv_shell::PixelPoint> rest_on(const std::string& label, lv_shell::PixelPoint screen);
  bool is_dragging(const std::string& label) const;

  // --- fill screen ---
  // Runs `work` with the saved frames while holding their lock.
  template <class Work>
  auto with_filled(Work work) {
    std::lock_guard lock(filled_mutex_);
    return work(filled_);
  }

  // Everything kept for a window that is gone, but its saved fill frame (labels are never reused).
  void forget(const std::string& label);

 private:
  struct Move {
    std::uint64_t generation = 0;
    bool crossing = false;
  };

  mutable std::mutex pending_mutex_;
  std::map<std::string, std::vector<std::string>> pending_;
  mutable std::mutex dirty_mutex_;
  std::map<std::string, std::uint32_t> dirty_;
  mutable std::mutex screens_mutex_;
  std::map<std::string, lv_shell::PixelPoint> screens_;
  mutable std::mutex moves_mutex_;
  std::map<std::string, Move> moves_;
  mutable std::mutex ready_mutex_;
  std::set<std::string> ready_;
  mutable std::mutex focus_mutex_;
  std::optional<std::string> last_focused_;
  std::mutex filled_mutex_;
  std::map<std::string, WindowFrame> filled_;
  std::atomic<std::uint32_t> next_id_{0};
  std::atomic<bool> ui_seen_{false};
  std::atomic<bool> quit_confirmed_{false};
};

}  // namespace lv_app_lib::windows
