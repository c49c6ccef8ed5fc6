/*
 * Reads position, size, work area and scale of GDK's monitors and converts them from logical to
 * physical pixels.
 */
#include "monitors.hpp"

namespace lv_shell::detail {
namespace {

// Position and size both scale: a 1920x1080 monitor at (1920, 0) with scale 2 becomes 3840x2160 at
// (3840, 0).
PixelRect physical(const GdkRectangle& logical, int scale) {
  return {{logical.x * scale, logical.y * scale}, {logical.width * scale, logical.height * scale}};
}

}  // namespace

Monitor monitor_facts(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle frame{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &frame);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  return Monitor{model ? model : "", physical(frame, scale), physical(work, scale), static_cast<double>(scale)};
}

// A null display gives an empty list. Without a primary monitor, GDK's order is kept from the
// start.
std::vector<Monitor> all_monitors(GdkDisplay* display) {
  std::vector<Monitor> monitors;
  if (!display) return monitors;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  if (primary) monitors.push_back(monitor_facts(primary));
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    // The primary is already in the list and must not appear twice.
    if (monitor && monitor != primary) monitors.push_back(monitor_facts(monitor));
  }
  return monitors;
}

}  // namespace lv_shell::detail
