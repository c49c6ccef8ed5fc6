#pragma once
// What capture and recording can do on this system, as the front end is told.

#include <string>
#include <string_view>
#include <vector>

#include "lv_capture/capture_mode.hpp"

namespace lv_capture {

struct Capabilities {
  std::string_view platform;
  std::vector<CaptureMode> modes;
  bool system_picker = false;
  std::vector<std::string> notes;
  std::vector<CaptureMode> video_modes;
  bool video_system_picker = false;
  bool video_audio = false;
  bool video_system_audio = false;
  bool video_hide_pointer = false;
  bool sized_window = false;
};

Capabilities capabilities();

}  // namespace lv_capture
