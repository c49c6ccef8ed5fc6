#pragma once
// Where the recording bar, the camera bubble and the windows a window picker offers lie, and how the
// studio's windows stack. Physical pixels of the desktop in, as the shell wants them out.

#include <array>
#include <optional>
#include <string_view>

#include "lv_record/pick.hpp"

namespace lv_record {

inline constexpr double bar_width = 400;   // points
inline constexpr double bar_height = 44;   // points
inline constexpr double bubble_side = 212; // points

struct LogicalPoint {
  double x = 0, y = 0;
  friend bool operator==(const LogicalPoint&, const LogicalPoint&) = default;
};

// The bar above the target when there is room below the top 40 points of the monitor, else below it,
// else inside it; centred on it and kept 12 points inside the monitor's edges. `target` is the recorded
// region or window; none for the whole monitor. Logical, rounded to whole physical pixels first.
LogicalPoint bar_position(const PhysRect& monitor, const std::optional<PhysRect>& target);

// The camera bubble: 212 points square, 8 points in from the area's bottom-left corner, never left of
// or above the area.
PhysRect camera_bubble(const PhysRect& area);

// The studio's windows from bottom to top; with the camera filling the area it goes under the drawing.
// The selection frames lie over the drawing, which still gets every press: their window lets them through.
std::array<std::string_view, 4> studio_order(bool camera_full);

// A window of the desktop list (points) as the picker overlay at `overlay` (physical) on a screen of
// `scale` draws it, in its CSS pixels.
CssRect window_on_overlay(const CssRect& window, double overlay_x, double overlay_y, double scale);

}  // namespace lv_record
