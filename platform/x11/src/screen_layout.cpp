/*
 * Opens its own connection to the default display, fills a layout with the pointer and the
 * monitors, and closes it again; without a display the layout stays as default-constructed.
 */
#include "lv_x11/screen_layout.hpp"

#include "lv_x11/monitors.hpp"

namespace lv_x11 {

lv_capture::ScreenLayout screen_layout() {
  lv_capture::ScreenLayout layout;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return layout;
  if (auto at = pointer(display)) layout.pointer = lv_capture::PointerPosition{double(at->x), double(at->y)};
  for (const Monitor& m : monitors(display)) {
    layout.displays.push_back({double(m.bounds.x), double(m.bounds.y), double(m.bounds.width),
                               double(m.bounds.height), m.main});
  }
  XCloseDisplay(display);
  return layout;
}

}  // namespace lv_x11
