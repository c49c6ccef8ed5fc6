#pragma once
// A screenshot of a display, of a window the user clicks or of a rectangle the user drags, taken by
// the screen-grab helper (lv-screencapture) as a child program that writes a PNG file into a fresh
// private "lv-capture-" folder; the picture is read back and the folder removed, whatever happened.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lv_capture/capture_error.hpp"
#include "lv_capture/capture_mode.hpp"
#include "lv_capture/clipboard.hpp"

namespace lv_capture {

// One active display's bounds in root-window pixels.
struct DisplayRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool main = false;  // the one the helper shoots when asked for the main display
  friend bool operator==(const DisplayRect&, const DisplayRect&) = default;
};

struct PointerPosition {
  double x = 0, y = 0;
};

// Where the pointer is and the active displays in the system's order; either may be unknown.
struct ScreenLayout {
  std::optional<PointerPosition> pointer;
  std::vector<DisplayRect> displays;
};

// The helper to start (an absolute path) and how to read the screen layout: lv-screencapture and
// RandR in the program, stand-ins in tests.
struct ScreenshotTool {
  std::filesystem::path program;
  std::function<ScreenLayout()> layout;
};

struct Shot {
  Picture picture;
  // The display a screen shot covers, when the layout knew it: what a crop of the shot must be
  // measured against.
  std::optional<DisplayRect> display;
};

// No more displays than this are considered; a pointer on a later one counts as on none.
constexpr std::size_t kMaxDisplays = 16;

// The number (from 1, in list order) of the first display holding the pointer, or none.
std::optional<std::uint32_t> display_under(const ScreenLayout& layout);

// The helper's argument vector: "-x", then "-D" n, "-m", "-i -W -o" or "-i -s" by mode, then `out`.
std::vector<std::string> screencapture_args(CaptureMode mode, std::optional<std::uint32_t> display,
                                            const std::filesystem::path& out);

// Polled this often for a cancel while the helper runs.
constexpr std::chrono::milliseconds kCancelPoll{50};

// The screenshot, or none when the user dismissed a window or region selection. Setting `cancel`
// while the helper runs kills it and fails with `cancelled`.
std::expected<std::optional<Shot>, CaptureError> capture(CaptureMode mode, const std::atomic<bool>& cancel,
                                                        const ScreenshotTool& tool);

}  // namespace lv_capture
