/*
 * Supplies what a capture command needs: the guard that lets one in at a time, the window source
 * and resizer, the screenshot helper and the error mapping. A command takes the guard on the
 * state's busy flag, and the flag stays set until the guard is destroyed. Failures from the
 * capture library leave here as command errors.
 */
#include "capture/capture_state.hpp"

#include <unistd.h>

#include <filesystem>

#include "lv_x11/ewmh_windows.hpp"
#include "lv_x11/screen_layout.hpp"

namespace lv_app_lib::capture {
namespace {

std::filesystem::path helper_program() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  std::filesystem::path beside = self.parent_path() / "lv-screencapture";
  // An unreadable link leaves self empty and beside relative, so the error is tested first;
  // otherwise access() could find a program in the working directory.
  if (!error && ::access(beside.c_str(), X_OK) == 0) return beside;
  return LV_SCREENCAPTURE_BUILT;
}

}  // namespace

std::optional<CaptureGuard> CaptureGuard::take(CaptureState& state) {
  // Setting the flag and reading its old value is one atomic step, so of two callers at once just
  // one sees false.
  if (state.busy.exchange(true)) return std::nullopt;
  return CaptureGuard(state);
}

WindowSystem x11_window_system() {
  auto x = std::make_shared<lv_x11::EwmhWindows>();
  const bool allowed = x->resizing_supported();
  return {x, x, allowed};
}

lv_capture::ScreenshotTool screen_grab_helper() { return {helper_program(), lv_x11::screen_layout}; }

CmdError capture_error(const lv_capture::CaptureError& error) {
  using Kind = lv_capture::CaptureError::Kind;
  switch (error.kind) {
    case Kind::permission_denied: return {ErrorCode::permission_denied, error.text()};
    case Kind::unavailable: return {ErrorCode::unavailable, error.text()};
    case Kind::cancelled: return {ErrorCode::cancelled, error.text()};
    case Kind::resize_denied: return {ErrorCode::resize_denied, error.text()};
    case Kind::failed: break;
  }
  return {ErrorCode::io, error.text()};
}

}  // namespace lv_app_lib::capture
