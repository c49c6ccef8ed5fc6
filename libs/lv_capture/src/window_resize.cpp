/*
 * Resizes a window to a wanted pixel size while keeping it whole on its display, and can undo that
 * later. The size is checked and turned into points, full screen is left if needed, then the
 * window is moved, sized and, if it took another size, moved again. Each request is followed by a
 * wait that reads back the real frame, because the window may not do what was asked. The result
 * keeps the earlier windowed frame and full-screen state, which restore() works from.
 */
#include "lv_capture/window_resize.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "lv_capture/sized_capture.hpp"

namespace lv_capture {
namespace {

// A window's top left corner, in the same units as its frame.
struct Point {
  double x = 0, y = 0;
};

// Where a window of that size stays whole on the display, moving it as little as possible; one too
// large is aligned with the display's left or top edge.
Point placement(const WindowInfo& window, double width, double height, const DisplayArea& display) {
  // On a display from 0 to 1920, a window at 1500 that becomes 800 wide moves to 1120. At 2000
  // wide the inner minimum is -80, and the outer maximum brings it back to 0.
  return {std::max(display.x, std::min(window.x, display.x + display.width - width)),
          std::max(display.y, std::min(window.y, display.y + display.height - height))};
}

bool at(const WindowInfo& window, Point p) {
  return close_enough(window.x, p.x) && close_enough(window.y, p.y);
}

// Rounds down, so the limit shown in the error message is not more than the display holds.
// Not-a-number and negative values give 0, and large ones are capped, since converting an
// out-of-range double is undefined.
std::uint32_t pixels(double points, double scale) {
  const double value = std::floor(scale * points);
  if (!(value > 0)) return 0;
  return value >= double(std::numeric_limits<std::uint32_t>::max()) ? std::numeric_limits<std::uint32_t>::max()
                                                                    : std::uint32_t(value);
}

// The window moved to `to` when it is not there yet; the frame it settles at.
std::expected<WindowInfo, CaptureError> move_to(WindowWatch watch, Resizer& resizer, const WindowInfo& window, Point to) {
  if (at(window, to)) return window;
  if (auto moved = resizer.set_position(window, to.x, to.y); !moved) return std::unexpected(std::move(moved.error()));
  // Not reaching the place in time is no error here; callers compare the returned frame
  // themselves.
  return settle_at(watch, window, to.x, to.y);
}

std::expected<Resized, CaptureError> place_and_size(WindowWatch watch, Resizer& resizer, const WindowInfo& start,
                                                    double tw, double th, const DisplayArea& display) {
  // Moved first, while still at the old size, so that there is room on the display for the window
  // to grow.
  auto now = move_to(watch, resizer, start, placement(start, tw, th, display));
  if (!now) return std::unexpected(std::move(now.error()));
  if (!close_enough(now->w, tw) || !close_enough(now->h, th)) {
    if (auto sized = resizer.set_size(*now, tw, th); !sized) return std::unexpected(std::move(sized.error()));
    now = settle(watch, *now, tw, th);
    if (!now) return std::unexpected(std::move(now.error()));
  }
  // Taken from the settled frame, since settle() also succeeds when the window stayed at another
  // size.
  const bool exact = close_enough(now->w, tw) && close_enough(now->h, th);
  // The application may have taken another size than asked: place it again for the one it took.
  const Point again = placement(*now, now->w, now->h, display);
  if (!at(*now, again)) {
    now = move_to(watch, resizer, *now, again);
    if (!now) return std::unexpected(std::move(now.error()));
    // A second placement that still does not hold means the window did not stay where it was put,
    // so this gives up instead of trying again.
    if (!at(*now, placement(*now, now->w, now->h, display))) {
      return std::unexpected(CaptureError::failed("the window cannot be placed on its screen at this size"));
    }
  }
  // The full-screen flag is filled in by resize(), which alone knows it.
  return Resized{*now, start, exact, false};
}

}  // namespace

// Puts back the frame in `before`, and full screen if the window had it. Failures are ignored, and
// a window that is gone is left alone. Only the parts that differ are requested.
void Resized::restore(WindowWatch watch, Resizer& resizer) const {
  const std::optional<WindowInfo> now = fresh(watch.windows, window);
  if (!now) return;
  // Both differences are taken from one reading, before the first request changes the frame.
  const bool moved = !close_enough(now->x, before.x) || !close_enough(now->y, before.y);
  const bool resized = !close_enough(now->w, before.w) || !close_enough(now->h, before.h);
  if (moved) (void)resizer.set_position(*now, before.x, before.y);
  if (resized) {
    (void)resizer.set_size(*now, before.w, before.h);
    // A window manager that keeps the frame's far corner in place moves the content while resizing.
    if (auto settled = settle(watch, *now, before.w, before.h)) {
      if (!close_enough(settled->x, before.x) || !close_enough(settled->y, before.y)) {
        (void)resizer.set_position(*settled, before.x, before.y);
      }
    }
  }
  // The windowed frame is given time to settle before full screen is asked for, so that the two
  // changes do not overlap.
  if (was_full_screen) {
    (void)settle(watch, *now, before.w, before.h);
    (void)resizer.set_full_screen(*now, true);
  }
}

std::expected<Resized, CaptureError> resize(WindowWatch watch, Resizer& resizer, const WindowInfo& window,
                                            std::uint32_t width, std::uint32_t height, const DisplayArea& display,
                                            double scale) {
  if (auto sides = check_sized_side(width, height); !sides) return std::unexpected(std::move(sides.error()));
  const double tw = target_points(width, scale), th = target_points(height, scale);
  // Checked before the window is touched, so a size that cannot fit changes nothing.
  if (tw > display.width + kReachedWithin || th > display.height + kReachedWithin) {
    return std::unexpected(CaptureError::failed(
        fmt::format("{} × {} does not fit on the window's screen: at most {} × {} pixels", width, height,
                    pixels(display.width, scale), pixels(display.height, scale))));
  }
  const std::optional<WindowInfo> first = fresh(watch.windows, window);
  if (!first) return std::unexpected(window_gone());
  WindowInfo windowed = *first;
  const bool was_full_screen = resizer.full_screen(*first);
  if (was_full_screen) {
    if (auto left = resizer.set_full_screen(*first, false); !left) return std::unexpected(std::move(left.error()));
    auto out = left_full_screen(watch, *first);
    if (!out) {
      (void)resizer.set_full_screen(*first, true);
      return std::unexpected(std::move(out.error()));
    }
    // From here on the windowed frame is the starting point, and so the one restore() returns to,
    // not the full-screen frame.
    windowed = *out;
  }
  auto done = place_and_size(watch, resizer, windowed, tw, th, display);
  if (!done) {
    // A half-done move or resize is undone with a temporary record; restore() looks the window up
    // again, so the frame given as its current one need not be up to date.
    Resized{windowed, windowed, false, was_full_screen}.restore(watch, resizer);
    return std::unexpected(std::move(done.error()));
  }
  done->was_full_screen = was_full_screen;
  return done;
}

}  // namespace lv_capture
