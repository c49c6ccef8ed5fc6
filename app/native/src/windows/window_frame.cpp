/*
 * Reads and changes a window's frame for its page, converting the host's pixels into logical
 * points by dividing by a scale factor. Requested frames are checked first, then kept below the
 * work area's top, then applied as a position followed by a size. Fill screen remembers the
 * earlier frame per label in the shared window state, and the presence of that entry decides which
 * way the next toggle goes. Shell failures leave here as command errors with code "io".
 */
#include "windows/window_frame.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace lv_app_lib::windows {
namespace {

CmdError shell_failure(const ShellError& error) { return CmdError{ErrorCode::io, error.message}; }

std::expected<void, CmdError> done(const std::expected<void, ShellError>& result) {
  if (!result) return std::unexpected(shell_failure(result.error()));
  return {};
}

// The comparison alone would already refuse NaN, but infinity would pass it.
bool usable_side(double side) { return std::isfinite(side) && side >= min_frame_side; }

}  // namespace

lv_base::json::Json to_json(const WindowFrame& frame) {
  lv_base::json::Json json = lv_base::json::Json::object();
  json["x"] = frame.x;
  json["y"] = frame.y;
  json["width"] = frame.width;
  json["height"] = frame.height;
  if (frame.top) json["top"] = *frame.top;
  return json;
}

std::expected<void, CmdError> check_frame(const FrameRequest& request) {
  // A coordinate left out is valid: it means that the window keeps its present one.
  const bool coordinates_finite =
      (!request.x || std::isfinite(*request.x)) && (!request.y || std::isfinite(*request.y));
  if (!coordinates_finite || !usable_side(request.width) || !usable_side(request.height)) {
    return std::unexpected(CmdError::invalid("invalid window frame"));
  }
  return {};
}

FrameRequest keep_below_top(FrameRequest request, std::optional<double> top) {
  if (!request.y || !top || *top <= *request.y) return request;
  // With top 30, a request at y 10 and height 500 becomes y 30 and height 480, so the bottom stays
  // at 510. At height 110 the result would be 90, is raised to 100, and the bottom moves from 120
  // to 130.
  request.height = std::max(request.height - (*top - *request.y), min_frame_side);
  request.y = *top;
  return request;
}

std::optional<double> work_top(WindowHost& host, const std::string& label) {
  auto monitor = host.current_monitor(label);
  if (!monitor || !*monitor) return std::nullopt;
  // Uses the monitor's own scale: a work area starting at pixel 50 on a scale of 2 gives 25.
  return (*monitor)->work_area.position.y / (*monitor)->scale_factor;
}

std::expected<WindowFrame, CmdError> window_frame(WindowHost& host, const std::string& label) {
  auto scale = host.scale_factor(label);
  if (!scale) return std::unexpected(shell_failure(scale.error()));
  auto position = host.outer_position(label);
  if (!position) return std::unexpected(shell_failure(position.error()));
  auto size = host.inner_size(label);
  if (!size) return std::unexpected(shell_failure(size.error()));
  // Outer position with inner size, the pair that set_position and set_size are given when this
  // frame is restored.
  return WindowFrame{position->x / *scale, position->y / *scale, size->width / *scale, size->height / *scale,
                     work_top(host, label)};
}

std::expected<void, CmdError> set_window_frame(WindowHost& host, const std::string& label, FrameRequest request) {
  if (auto checked = check_frame(request); !checked) return checked;
  // Only a given y is adjusted, so a request that changes just the size or x does not push the
  // window down. The adjusted height is what set_size gets below.
  if (request.y) request = keep_below_top(request, work_top(host, label));
  // The host sets both coordinates together, so a missing one is filled in from the current
  // position. With neither given, the window is not moved at all.
  if (request.x || request.y) {
    auto scale = host.scale_factor(label);
    if (!scale) return std::unexpected(shell_failure(scale.error()));
    auto position = host.outer_position(label);
    if (!position) return std::unexpected(shell_failure(position.error()));
    if (auto moved = host.set_position(label, request.x.value_or(position->x / *scale),
                                       request.y.value_or(position->y / *scale));
        !moved) {
      return std::unexpected(shell_failure(moved.error()));
    }
  }
  // Comes after the move, so an error here leaves the window at its new position with its old
  // size.
  return done(host.set_size(label, request.width, request.height));
}

std::expected<void, CmdError> center_window(WindowHost& host, const std::string& label) {
  return done(host.request(label, WindowRequest::center));
}

std::expected<bool, CmdError> toggle_fill_screen(WindowHost& host, WindowsState& state, const std::string& label) {
  // The whole toggle runs inside the state's callback, as the saved frames are reachable only
  // through the map passed to it.
  return state.with_filled([&](std::map<std::string, WindowFrame>& filled) -> std::expected<bool, CmdError> {
    if (auto saved = filled.find(label); saved != filled.end()) {
      // Copied, because erasing the entry destroys the frame that the iterator points to.
      const WindowFrame frame = saved->second;
      // Erased before the window moves back: if the restore then fails, the frame is forgotten and
      // the next toggle fills the screen again.
      filled.erase(saved);
      if (auto moved = done(host.set_position(label, frame.x, frame.y)); !moved) return std::unexpected(moved.error());
      if (auto sized = done(host.set_size(label, frame.width, frame.height)); !sized) {
        return std::unexpected(sized.error());
      }
      return false;
    }
    auto monitor = host.current_monitor(label);
    if (!monitor) return std::unexpected(shell_failure(monitor.error()));
    if (!*monitor) return std::unexpected(CmdError{ErrorCode::io, "no screen"});
    const double scale = (*monitor)->scale_factor;
    const lv_shell::PixelRect& area = (*monitor)->work_area;
    // Read before the move below, while the window still has the frame to go back to.
    auto frame = window_frame(host, label);
    if (!frame) return std::unexpected(frame.error());
    if (auto moved = done(host.set_position(label, area.position.x / scale, area.position.y / scale)); !moved) {
      return std::unexpected(moved.error());
    }
    // Only a window that did move counts as filled: otherwise the next toggle would "restore" a frame
    // the window never left.
    filled[label] = *frame;
    // The frame is already saved by now, so if only the sizing fails, the next toggle still
    // restores the window.
    if (auto sized = done(host.set_size(label, area.size.width / scale, area.size.height / scale)); !sized) {
      return std::unexpected(sized.error());
    }
    return true;
  });
}

std::expected<bool, CmdError> toggle_full_screen(WindowHost& host, const std::string& label) {
  auto full_screen = host.is_full_screen(label);
  if (!full_screen) return std::unexpected(shell_failure(full_screen.error()));
  if (auto set = done(host.set_full_screen(label, !*full_screen)); !set) return std::unexpected(set.error());
  // The state that was requested; the window is not asked again whether it got there.
  return !*full_screen;
}

void set_drag_faded(WindowHost& host, const std::string& label, bool faded) { (void)host.set_faded(label, faded); }

}  // namespace lv_app_lib::windows
