#pragma once
// Changes the geometry of one window: another application's through the window manager, or one of
// the program's own through the shell. Each call asks for the change and returns at once; whoever
// needs the new geometry waits for the window list to show it.

#include <expected>

#include "lv_capture/capture_error.hpp"
#include "lv_capture/window_list.hpp"

namespace lv_capture {

class Resizer {
 public:
  virtual ~Resizer() = default;
  // The content area's size, in points.
  virtual std::expected<void, CaptureError> set_size(const WindowInfo& window, double width, double height) = 0;
  // Any failure to tell reads as false.
  virtual bool full_screen(const WindowInfo& window) = 0;
  virtual std::expected<void, CaptureError> set_full_screen(const WindowInfo& window, bool on) = 0;
  // The content area's top-left corner, in points.
  virtual std::expected<void, CaptureError> set_position(const WindowInfo& window, double x, double y) = 0;
};

}  // namespace lv_capture
