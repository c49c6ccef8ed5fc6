#pragma once
// The failure of every capture operation; its text is what the user reads.

#include <string>

namespace lv_capture {

struct CaptureError {
  enum class Kind { permission_denied, unavailable, cancelled, resize_denied, failed };
  Kind kind;
  std::string detail;  // for `unavailable` and `failed` only

  static CaptureError failed(std::string detail) { return {Kind::failed, std::move(detail)}; }

  // "capture failed: {detail}", "capture unavailable: {detail}", "cancelled", ...
  std::string text() const;

  friend bool operator==(const CaptureError&, const CaptureError&) = default;
};

}  // namespace lv_capture
