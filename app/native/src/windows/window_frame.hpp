#pragma once
// The page moves and sizes its frameless window itself: the frame in logical points, setting it (kept
// below the top of the screen's work area), centring, fill screen and back, full screen, and the fade
// during a drag-out. UI thread only.

#include <expected>
#include <optional>
#include <string>

#include "lv_app_lib/cmd_error.hpp"
#include "lv_base/json_read.hpp"
#include "windows/window_host.hpp"
#include "windows/windows_state.hpp"

namespace lv_app_lib::windows {

// The smallest width and height a page may ask for.
inline constexpr double min_frame_side = 100;

struct FrameRequest {
  std::optional<double> x;
  std::optional<double> y;
  double width = 0;
  double height = 0;
};

// {"x", "y", "width", "height", "top" (only when known)}.
lv_base::json::Json to_json(const WindowFrame& frame);

// Code "invalid" "invalid window frame" for a side that is not finite or below the minimum, or a
// given coordinate that is not finite.
std::expected<void, CmdError> check_frame(const FrameRequest& request);

// A top edge above the work area's `top` moves down to it; the bottom edge stays put, the height not
// going below the minimum.
FrameRequest keep_below_top(FrameRequest request, std::optional<double> top);

// The top of the work area of the screen holding the window, in logical points; none when unknown.
std::optional<double> work_top(WindowHost& host, const std::string& label);

std::expected<WindowFrame, CmdError> window_frame(WindowHost& host, const std::string& label);
std::expected<void, CmdError> set_window_frame(WindowHost& host, const std::string& label, FrameRequest request);
std::expected<void, CmdError> center_window(WindowHost& host, const std::string& label);
// True when the window now fills its screen's work area; false when it went back to its frame.
std::expected<bool, CmdError> toggle_fill_screen(WindowHost& host, WindowsState& state, const std::string& label);
// The full-screen state asked for.
std::expected<bool, CmdError> toggle_full_screen(WindowHost& host, const std::string& label);
// A window that is gone is left alone: the fade only ever follows the page's own drag.
void set_drag_faded(WindowHost& host, const std::string& label, bool faded);

}  // namespace lv_app_lib::windows
