#pragma once
// The state every capture command shares: one screenshot at a time in the whole process, the cancel
// flag of the running one, and the helper that takes the shots.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "lv_app_lib/cmd_error.hpp"
#include "lv_capture/resizer.hpp"
#include "lv_capture/screenshot.hpp"
#include "lv_capture/window_list.hpp"
#include "lv_capture/window_waits.hpp"

namespace lv_app_lib::capture {

// Other applications' windows as one command sees them: listed, and resized through the window
// manager, which `resizing_allowed` says runs and takes such requests.
struct WindowSystem {
  std::shared_ptr<lv_capture::WindowSource> windows;
  std::shared_ptr<lv_capture::Resizer> resizer;
  bool resizing_allowed = false;
};

// A fresh connection to the X display this process runs on.
WindowSystem x11_window_system();

struct CaptureState {
  explicit CaptureState(lv_capture::ScreenshotTool tool) : tool(std::move(tool)) {}

  // Shared with the running job, which may outlive a command that was dropped.
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> busy = false;
  lv_capture::ScreenshotTool tool;  // fixed before the first capture
  // Both fixed before the first capture; stand-ins in tests.
  std::function<WindowSystem()> window_system = x11_window_system;
  lv_capture::Timer* timer = &lv_capture::real_timer();
};

// Holds `busy` for one guarded command and gives it back however the command ends.
class CaptureGuard {
 public:
  // None when another guarded command holds it.
  static std::optional<CaptureGuard> take(CaptureState& state);
  CaptureGuard(CaptureGuard&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
  CaptureGuard(const CaptureGuard&) = delete;
  CaptureGuard& operator=(const CaptureGuard&) = delete;
  CaptureGuard& operator=(CaptureGuard&&) = delete;
  ~CaptureGuard() {
    if (state_ != nullptr) state_->busy.store(false);
  }

 private:
  explicit CaptureGuard(CaptureState& state) : state_(&state) {}
  CaptureState* state_;
};

// The command error of a capture failure: its text, with the code its kind maps to ("io" for a plain
// failure).
CmdError capture_error(const lv_capture::CaptureError& error);

// lv-screencapture beside the running program (the build tree's when it is not there), with the
// layout of the X display the app runs on.
lv_capture::ScreenshotTool screen_grab_helper();

}  // namespace lv_app_lib::capture
