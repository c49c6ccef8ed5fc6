/*
 * Pure arithmetic for placing the studio's windows: fixed lengths are multiplied by the scale to
 * fit things in physical pixels, and results meant for logical or CSS units are divided back by
 * it.
 */
#include "lv_record/studio_geometry.hpp"

#include <algorithm>

#include "lv_record/plan.hpp"

namespace lv_record {

LogicalPoint bar_position(const PhysRect& monitor, const std::optional<PhysRect>& target) {
  const PhysRect& t = target ? *target : monitor;
  const double s = monitor.scale;
  const double margin = 12 * s, room = 2 * bar_height * s, width = bar_width * s;
  const double top = monitor.y + 40 * s, bottom = monitor.y + monitor.h - margin;
  double y;
  // Above the target first, then below, else inside its top edge. Without a target the monitor
  // stands in, neither outside spot fits, and y starts from top, 40 units down.
  if (t.y - margin - room >= top) y = t.y - margin - room;
  else if (t.y + t.h + margin + room <= bottom) y = t.y + t.h + margin;
  else y = std::max(t.y + margin, top);
  y = std::min(y, bottom - room);
  double x = t.x + (t.w - width) / 2;
  // On a monitor too narrow for the bar, the left margin wins.
  x = std::min(x, std::max(monitor.x + monitor.w - width - margin, monitor.x + margin));
  x = std::max(x, monitor.x + margin);
  const double k = usable_scale(s);
  return {double(round_away(x)) / k, double(round_away(y)) / k};
}

PhysRect camera_bubble(const PhysRect& area) {
  const double s = area.scale, side = bubble_side * s;
  // The outer max wins: an area smaller than the bubble pins it to the top left corner, where it
  // overhangs, since side never shrinks.
  const double x = std::max(std::min(area.x + 8 * s, area.x + area.w - side), area.x);
  const double y = std::max(std::min(area.y + area.h - 8 * s - side, area.y + area.h - side), area.y);
  return {x, y, side, side, s};
}

std::array<std::string_view, 4> studio_order(bool camera_full) {
  if (camera_full) return {"rec-camera", "rec-draw", "rec-ui", "rec-bar"};
  return {"rec-draw", "rec-camera", "rec-ui", "rec-bar"};
}

CssRect window_on_overlay(const CssRect& window, double overlay_x, double overlay_y, double scale) {
  const double k = usable_scale(scale);
  return {window.x - overlay_x / k, window.y - overlay_y / k, window.w, window.h};
}

}  // namespace lv_record
