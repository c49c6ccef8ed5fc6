#pragma once
// What a screenshot covers, and whether the system asks the user's leave to read the screen.

#include <optional>
#include <string_view>

namespace lv_capture {

enum class CaptureMode { screen, window, region };

// "screen", "window", "region".
std::string_view name(CaptureMode mode);
// The mode of exactly that (case-sensitive) name, or none.
std::optional<CaptureMode> capture_mode_named(std::string_view name);

enum class Permission { granted, denied, not_needed };

// "granted", "denied", "notNeeded".
std::string_view name(Permission permission);

// X11 lets every client read the screen, so there is no permission to check or to ask for: both
// answer `not_needed` and never prompt.
Permission permission();
Permission request_permission();

}  // namespace lv_capture
