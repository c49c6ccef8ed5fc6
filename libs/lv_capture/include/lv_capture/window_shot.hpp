#pragma once
// Pictures of one window taken by the screen-grab helper (lv-screencapture -x -o -l ID FILE), which
// reads the window's own pixels also where other windows cover it.

#include <filesystem>

#include "lv_capture/sized_capture.hpp"

namespace lv_capture {

class HelperWindowShooter final : public WindowShooter {
 public:
  // `helper` is an absolute path; `windows` tells a window that is gone from one that would not be shot.
  HelperWindowShooter(std::filesystem::path helper, WindowSource& windows)
      : helper_(std::move(helper)), windows_(windows) {}
  std::expected<Picture, CaptureError> grab(const WindowInfo& window) override;

 private:
  std::filesystem::path helper_;
  WindowSource& windows_;
};

}  // namespace lv_capture
