#pragma once
// What a pick needs of the X server: the monitors as the pickers' overlays cover them, and where the
// pointer is. X keeps one scale for the whole screen, so every monitor gets the same one.

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "lv_record/pick.hpp"

namespace lv_x11 {

// RandR's monitors in its order, in root-window (physical) pixels, at `scale`.
std::vector<lv_record::PhysRect> pick_monitors(Display* display, double scale);

// The pointer in root-window pixels; none when it is on another screen of the display.
std::optional<lv_record::PointerAt> pick_pointer(Display* display);

}  // namespace lv_x11
