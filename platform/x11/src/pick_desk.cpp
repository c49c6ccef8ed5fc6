/*
 * Turns the display's monitors and pointer into the recorder's types, in unchanged root-window
 * pixels: the caller's scale is only stored with each monitor, and no coordinate is multiplied by
 * it.
 */
#include "lv_x11/pick_desk.hpp"

#include "lv_x11/monitors.hpp"

namespace lv_x11 {

std::vector<lv_record::PhysRect> pick_monitors(Display* display, double scale) {
  std::vector<lv_record::PhysRect> desk;
  for (const Monitor& monitor : monitors(display)) {
    const Rect& b = monitor.bounds;
    desk.push_back({double(b.x), double(b.y), double(b.width), double(b.height), scale});
  }
  return desk;
}

std::optional<lv_record::PointerAt> pick_pointer(Display* display) {
  const auto at = pointer(display);
  if (!at) return std::nullopt;
  return lv_record::PointerAt{double(at->x), double(at->y)};
}

}  // namespace lv_x11
