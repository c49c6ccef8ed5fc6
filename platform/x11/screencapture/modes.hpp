#pragma once
// The ways of choosing what to shoot. Each answers the picture, or none when the user dismissed the
// choice (Escape, a click on no window, an empty drag) or the server would not give the pixels.

#include <X11/Xlib.h>

#include <optional>

#include "shot.hpp"

namespace lv_screencapture {

// The client area (no frame, no shadow) of the window the user clicks, as it shows on screen.
std::optional<Shot> pick_window(Display* display);

// The rectangle the user drags over a still picture of the whole screen, taken before the drag.
std::optional<Shot> pick_region(Display* display);

// The window's own content, also where other windows cover it (through Composite).
std::optional<Shot> window_by_id(Display* display, Window window);

}  // namespace lv_screencapture
