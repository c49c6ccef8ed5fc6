#pragma once
// What every sized operation needs around a window: the window list to follow it, a clock and a
// sleeper to pace the waits, and the waits themselves. Window managers and applications take the
// geometry they are asked for in their own time (or never), so each change is followed by polling.

#include <chrono>
#include <expected>
#include <optional>

#include "lv_capture/capture_error.hpp"
#include "lv_capture/window_list.hpp"

namespace lv_capture {

class Timer {
 public:
  virtual ~Timer() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual void sleep(std::chrono::milliseconds time) = 0;
};

// The monotonic clock and the thread's own sleep.
Timer& real_timer();

// Geometry counts as reached within this many points.
constexpr double kReachedWithin = 0.5;
inline bool close_enough(double now, double wanted) {
  return now - wanted < kReachedWithin && wanted - now < kReachedWithin;
}
constexpr std::chrono::milliseconds kPollEvery{100};
constexpr std::chrono::milliseconds kRestAfter{350};
constexpr std::chrono::milliseconds kSettleFor{1500};

struct WindowWatch {
  WindowSource& windows;
  Timer& timer;
};

// "the window is no longer on screen"
CaptureError window_gone();

// `window` with the frame the window list shows now (id, pid, app and title kept); none when gone.
std::optional<WindowInfo> fresh(WindowSource& windows, const WindowInfo& window);

// Waits until the window has that size (or 1.5 s have passed), rests, and answers its frame then.
// Fails only when the window is gone.
std::expected<WindowInfo, CaptureError> settle(WindowWatch watch, const WindowInfo& window, double width,
                                               double height);
// The same for the content area's top-left corner.
std::expected<WindowInfo, CaptureError> settle_at(WindowWatch watch, const WindowInfo& window, double x,
                                                  double y);
// Waits until a window that was in full screen (as `in_full_screen` describes it) has another size
// and has kept it over two readings; fails after 4 s with "the window did not leave full screen".
std::expected<WindowInfo, CaptureError> left_full_screen(WindowWatch watch, const WindowInfo& in_full_screen);

}  // namespace lv_capture
