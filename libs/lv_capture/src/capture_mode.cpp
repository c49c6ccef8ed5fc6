/*
 * Maps capture modes and permission states to fixed words, and answers both permission queries
 * with not_needed without asking the system.
 */
#include "lv_capture/capture_mode.hpp"

namespace lv_capture {

std::string_view name(CaptureMode mode) {
  switch (mode) {
    case CaptureMode::screen: return "screen";
    case CaptureMode::window: return "window";
    // Falls to the return below, which also covers a value outside the enumerators.
    case CaptureMode::region: break;
  }
  return "region";
}

// Compares with what name() gives, so both directions share one spelling; case and spaces count.
std::optional<CaptureMode> capture_mode_named(std::string_view text) {
  for (CaptureMode mode : {CaptureMode::screen, CaptureMode::window, CaptureMode::region}) {
    if (name(mode) == text) return mode;
  }
  return std::nullopt;
}

std::string_view name(Permission permission) {
  switch (permission) {
    case Permission::granted: return "granted";
    case Permission::denied: return "denied";
    case Permission::not_needed: break;
  }
  return "notNeeded";
}

Permission permission() { return Permission::not_needed; }
Permission request_permission() { return Permission::not_needed; }

}  // namespace lv_capture
