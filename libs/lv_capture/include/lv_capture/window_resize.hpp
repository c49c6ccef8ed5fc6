#pragma once
// A window brought to a size in pixels for a recording: out of full screen, kept entirely on its
// display, resized, and afterwards put back where and as it was. Unlike a sized screenshot this may
// move the window, because a recording covers a fixed area of one display.

#include <cstdint>
#include <expected>

#include "lv_capture/capture_error.hpp"
#include "lv_capture/resizer.hpp"
#include "lv_capture/window_list.hpp"
#include "lv_capture/window_waits.hpp"

namespace lv_capture {

// The display that holds the window, in points.
struct DisplayArea {
  double x = 0, y = 0, width = 0, height = 0;
};

// The undo record of a successful resize; the caller keeps it until the recording ends.
struct Resized {
  WindowInfo window;  // as the window list showed it at the end
  WindowInfo before;  // the frame to go back to (taken out of full screen)
  bool exact = false;
  bool was_full_screen = false;

  // Back to `before`'s position and size and into full screen when it was; nothing for a window that
  // is gone. Never fails: the window manager has the last word.
  void restore(WindowWatch watch, Resizer& resizer) const;
};

std::expected<Resized, CaptureError> resize(WindowWatch watch, Resizer& resizer, const WindowInfo& window,
                                            std::uint32_t width, std::uint32_t height, const DisplayArea& display,
                                            double scale);

}  // namespace lv_capture
