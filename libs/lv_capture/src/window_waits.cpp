/*
 * Waits for a window to reach a state by reading its frame again and again. All waiting goes
 * through the timer in the watch, so a caller can supply its own clock. Waits for a size or
 * position end with the last frame read even when the target was missed, so callers must compare
 * it; the wait for leaving full screen does fail when time runs out.
 */
#include "lv_capture/window_waits.hpp"

#include <cmath>
#include <thread>

namespace lv_capture {
namespace {

using std::chrono::steady_clock;

// Uses the steady clock, so changes to the system time neither shorten nor lengthen a wait.
class RealTimer final : public Timer {
 public:
  steady_clock::time_point now() override { return steady_clock::now(); }
  void sleep(std::chrono::milliseconds time) override { std::this_thread::sleep_for(time); }
};

bool same_size(const WindowInfo& a, double width, double height) {
  return close_enough(a.w, width) && close_enough(a.h, height);
}

// Polls until `reached` holds or kSettleFor has passed, and fails only if the window disappears. A
// timeout looks the same as success to the caller.
template <typename Reached>
std::expected<WindowInfo, CaptureError> wait_until(WindowWatch watch, const WindowInfo& window, Reached reached) {
  const steady_clock::time_point start = watch.timer.now();
  std::optional<WindowInfo> now = fresh(watch.windows, window);
  if (!now) return std::unexpected(window_gone());
  while (!reached(*now) && watch.timer.now() - start < kSettleFor) {
    watch.timer.sleep(kPollEvery);
    now = fresh(watch.windows, window);
    if (!now) return std::unexpected(window_gone());
  }
  // Rests even if the target was met at once, then reads again, so that a late change still shows
  // in the returned frame.
  watch.timer.sleep(kRestAfter);
  now = fresh(watch.windows, window);
  if (!now) return std::unexpected(window_gone());
  return *now;
}

}  // namespace

// Made on the first call and kept until the program ends, so the reference can be held.
Timer& real_timer() {
  static RealTimer timer;
  return timer;
}

CaptureError window_gone() { return CaptureError::failed("the window is no longer on screen"); }

// Updates only the position and size; the rest stays as in the caller's copy. Gives nothing when
// the window is not visible or no longer exists.
std::optional<WindowInfo> fresh(WindowSource& windows, const WindowInfo& window) {
  const std::optional<WindowInfo> listed = lv_capture::window(windows, window.id);
  if (!listed) return std::nullopt;
  WindowInfo now = window;
  now.x = listed->x;
  now.y = listed->y;
  now.w = listed->w;
  now.h = listed->h;
  return now;
}

std::expected<WindowInfo, CaptureError> settle(WindowWatch watch, const WindowInfo& window, double width,
                                               double height) {
  return wait_until(watch, window, [&](const WindowInfo& now) { return same_size(now, width, height); });
}

std::expected<WindowInfo, CaptureError> settle_at(WindowWatch watch, const WindowInfo& window, double x,
                                                  double y) {
  return wait_until(watch, window,
                    [&](const WindowInfo& now) { return close_enough(now.x, x) && close_enough(now.y, y); });
}

// Leaving counts as done once two readings in a row agree on a size other than the full-screen
// one. From 1920 × 1080, widths read as 1920, 1400, 1200, 1200 at one height end the wait at the
// fourth, so a frame in mid-animation is not taken.
std::expected<WindowInfo, CaptureError> left_full_screen(WindowWatch watch, const WindowInfo& in_full_screen) {
  constexpr std::chrono::seconds kGiveUpAfter{3};  // whole seconds elapsed beyond this: 4 s
  const steady_clock::time_point start = watch.timer.now();
  std::optional<WindowInfo> previous;
  for (;;) {
    watch.timer.sleep(kPollEvery);
    const std::optional<WindowInfo> now = fresh(watch.windows, in_full_screen);
    if (!now) {
      // Unlike in wait_until, a missing window does not end the wait here; it only restarts the
      // comparison.
      previous.reset();
    } else if (previous && !same_size(*now, in_full_screen.w, in_full_screen.h) &&
               same_size(*now, previous->w, previous->h)) {
      watch.timer.sleep(kRestAfter);
      std::optional<WindowInfo> rested = fresh(watch.windows, in_full_screen);
      if (!rested) return std::unexpected(window_gone());
      return *rested;
    } else {
      previous = now;
    }
    if (std::chrono::duration_cast<std::chrono::seconds>(watch.timer.now() - start) > kGiveUpAfter) {
      return std::unexpected(CaptureError::failed("the window did not leave full screen"));
    }
  }
}

}  // namespace lv_capture
