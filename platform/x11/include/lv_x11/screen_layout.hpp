#pragma once
// The pointer and the monitors of the X display this process runs on, as screenshots pick a display.

#include "lv_capture/screenshot.hpp"

namespace lv_x11 {

// An empty layout when the display cannot be opened: the screenshot then shoots the main monitor.
lv_capture::ScreenLayout screen_layout();

}  // namespace lv_x11
