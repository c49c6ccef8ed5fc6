#pragma once
// The X server's monitors as RandR lists them, and the pointer, in root-window pixels. The app reads
// them to pick the display under the pointer, and the screen-grab helper to shoot "display n": both
// read the same list, so a number means the same monitor to each.

#include <X11/Xlib.h>

#include <optional>
#include <vector>

namespace lv_x11 {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Monitor {
  Rect bounds;
  bool main = false;  // RandR's primary monitor, or the first one when none is primary
};

// The active monitors in RandR's order; the whole root window as one monitor when RandR names none.
std::vector<Monitor> monitors(Display* display);

struct Point {
  int x = 0, y = 0;
};

// None when the pointer is on another screen of the display.
std::optional<Point> pointer(Display* display);

}  // namespace lv_x11
