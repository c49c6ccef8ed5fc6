#pragma once
// Other applications' windows through the X server and the window manager (EWMH): the client list
// front to back with each window's process, class, title, opacity and content-area frame, and
// requests to move, resize, raise and make full screen, which the window manager carries out in its
// own time. Any thread; one object per job.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "lv_capture/resizer.hpp"
#include "lv_capture/window_list.hpp"

namespace lv_x11 {

class EwmhWindows final : public lv_capture::WindowSource, public lv_capture::Resizer {
 public:
  // Connects to $DISPLAY. Without a display the lists are empty and the requests fail.
  EwmhWindows();
  ~EwmhWindows() override;
  EwmhWindows(const EwmhWindows&) = delete;
  EwmhWindows& operator=(const EwmhWindows&) = delete;

  std::vector<lv_capture::RawWindow> on_screen() override;
  std::optional<lv_capture::RawWindow> by_id(std::uint64_t id) override;

  // Whether a window manager runs that moves, resizes and makes full screen on request: without one
  // no request reaches a window.
  bool resizing_supported();

  std::expected<void, lv_capture::CaptureError> set_size(const lv_capture::WindowInfo& window, double width,
                                                         double height) override;
  bool full_screen(const lv_capture::WindowInfo& window) override;
  std::expected<void, lv_capture::CaptureError> set_full_screen(const lv_capture::WindowInfo& window, bool on) override;
  std::expected<void, lv_capture::CaptureError> set_position(const lv_capture::WindowInfo& window, double x,
                                                             double y) override;
  // Brings the window to the front and gives it the focus; nothing when it is gone.
  void raise(const lv_capture::WindowInfo& window);

 private:
  struct Connection;
  std::unique_ptr<Connection> x_;
};

}  // namespace lv_x11
