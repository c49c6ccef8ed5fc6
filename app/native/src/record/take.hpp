#pragma once
// One take from the command that starts it to the movie it saves: the claim of the one recording slot,
// the pick of what to record on overlays, the recorder started paused, the bar and the studio, the
// take's loop, and on every way out the windows closed, the pointer's size put back and the calling
// window brought back.

#include <memory>
#include <optional>
#include <string>

#include "commands/command.hpp"
#include "lv_capture/screenshot.hpp"
#include "record/record_host.hpp"
#include "record/record_json.hpp"
#include "record/recording_state.hpp"
#include "windows/window_host.hpp"

namespace lv_app_lib::record {

struct TakeRequest {
  std::string window;  // the calling window's label
  lv_capture::CaptureMode mode = lv_capture::CaptureMode::screen;
  bool hide_window = false;
  RecordOptions options;
  std::optional<SizedRecord> sized;
};

// The saved movie's path, or null when nothing was saved.
commands::Outcome record_take(commands::Context& ctx, AppHandle& app, RecordingState& recording,
                              std::shared_ptr<windows::WindowHost> windows, std::shared_ptr<RecordHost> host,
                              const TakeRequest& request);

}  // namespace lv_app_lib::record
