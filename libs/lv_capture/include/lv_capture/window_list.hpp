#pragma once
// The windows on screen, front to back, as the capture and recording pickers offer them, and one
// window by its id as sized capture follows it. The window system is reached through `WindowSource`
// (EWMH over X in the program, a table in tests); the filters here decide what counts as a window.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lv_capture {

// One listed window; the frame is its content area in screen points.
struct WindowInfo {
  std::uint64_t id = 0;
  std::uint32_t pid = 0;  // 0 when the window names no process
  std::string app;        // the application's name; empty when it gives none
  std::string title;
  double x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// One window as the window system reports it, before it is judged.
struct RawWindow {
  std::uint64_t id = 0;
  std::optional<std::uint32_t> pid;
  std::string app;
  std::string title;
  std::optional<double> alpha;  // 0 (invisible) to 1 (opaque), when the window says
  double x = 0, y = 0, w = 0, h = 0;
  // An application's own window, not a desktop, panel, menu or tooltip.
  bool ordinary = true;
};

class WindowSource {
 public:
  virtual ~WindowSource() = default;
  // The windows on screen, front to back; empty when the list cannot be had.
  virtual std::vector<RawWindow> on_screen() = 0;
  // That window also when it is not on screen; none when it does not exist.
  virtual std::optional<RawWindow> by_id(std::uint64_t id) = 0;
};

// Windows smaller than this in either direction are not offered.
constexpr double kMinListedSide = 40;

// The ordinary, not fully transparent windows among `raw`, in order.
std::vector<WindowInfo> visible_windows(const std::vector<RawWindow>& raw);

// The visible windows on screen of at least 40 × 40 points, the program's own included.
std::vector<WindowInfo> list_with_own(WindowSource& source);
// The same without the windows of process `own_pid`.
std::vector<WindowInfo> list(WindowSource& source, std::uint32_t own_pid);
// The window with that id when it is visible, whatever its size and whether on screen or not.
std::optional<WindowInfo> window(WindowSource& source, std::uint64_t id);

}  // namespace lv_capture
