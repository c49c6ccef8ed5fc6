/*
 * Answers a fixed description of capture and recording on Linux with X11; nothing is probed at run
 * time.
 */
#include "lv_capture/capabilities.hpp"

namespace lv_capture {

Capabilities capabilities() {
  // Designated initializers must keep the order in which the struct declares its fields; one left
  // out takes its default.
  return {
      .platform = "linux",
      .modes = {CaptureMode::screen, CaptureMode::window, CaptureMode::region},
      .system_picker = true,
      .notes = {"Window and region capture use an on-screen picker: click a window or drag a rectangle.",
                "No screen-recording permission is needed on X11; other apps' windows are always visible."},
      .video_modes = {CaptureMode::screen, CaptureMode::region, CaptureMode::window},
      .video_system_picker = false,
      .video_audio = true,
      .video_system_audio = true,
      .video_hide_pointer = true,
      .sized_window = true,
  };
}

}  // namespace lv_capture
