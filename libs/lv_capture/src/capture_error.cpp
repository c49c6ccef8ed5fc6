/*
 * Turns a failure into the text the user reads, adding `detail` only for `unavailable` and
 * `failed`.
 */
#include "lv_capture/capture_error.hpp"

namespace lv_capture {

std::string CaptureError::text() const {
  switch (kind) {
    case Kind::permission_denied: return "screen recording permission is not granted";
    case Kind::unavailable: return "capture unavailable: " + detail;
    case Kind::cancelled: return "cancelled";
    case Kind::resize_denied: return "this app may not resize other apps' windows";
    // Leaves the switch for the return below it.
    case Kind::failed: break;
  }
  return "capture failed: " + detail;
}

}  // namespace lv_capture
