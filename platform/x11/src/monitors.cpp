/*
 * Reads the monitor layout and the pointer position of an X display, both in root-window pixels.
 * The monitor list is never empty and has at least one main entry, because the whole default
 * screen stands in when RandR lists nothing.
 */
#include "lv_x11/monitors.hpp"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace lv_x11 {

std::vector<Monitor> monitors(Display* display) {
  const Window root = DefaultRootWindow(display);
  std::vector<Monitor> found;
  int event_base = 0, error_base = 0, count = 0;
  if (XRRQueryExtension(display, &event_base, &error_base)) {
    XRRMonitorInfo* listed = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; listed != nullptr && i < count; ++i) {
      const XRRMonitorInfo& m = listed[i];
      found.push_back({{m.x, m.y, m.width, m.height}, m.primary != 0});
    }
    if (listed != nullptr) XRRFreeMonitors(listed);
  }
  if (found.empty()) {
    const int screen = DefaultScreen(display);
    found.push_back({{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)}, true});
  }
  // RandR may name no primary monitor; the first one listed then counts as the main one.
  if (std::none_of(found.begin(), found.end(), [](const Monitor& m) { return m.main; })) found.front().main = true;
  return found;
}

std::optional<Point> pointer(Display* display) {
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int buttons = 0;
  // False means that the pointer is on another screen of this display.
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x, &y, &buttons))
    return std::nullopt;
  return Point{root_x, root_y};
}

}  // namespace lv_x11
