#pragma once
// The recording subsystem's state: the take that the commands, the pickers and the take's loop share,
// and what a take reaches the system through (the recorder, the Movies folder, the microphones, the
// pointer, the window list), each a function so that the commands run in tests without a screen, a
// recorder or a sound server.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lv_app_lib/cmd_error.hpp"
#include "lv_app_lib/managed_states.hpp"
#include "lv_capture/capture_error.hpp"
#include "lv_capture/window_list.hpp"
#include "lv_record/sound.hpp"
#include "lv_record/take_loop.hpp"
#include "lv_record/take_state.hpp"
#include "lv_shell/window_event.hpp"
#include "windows/window_host.hpp"

namespace lv_app_lib::record {

using lv_capture::CaptureError;

// What the recorder is started with: the area in root-window pixels, paused.
struct EngineStart {
  lv_record::Rect area;
  bool show_pointer = true;
  lv_record::Sound sound;
};

using EngineAnswer = std::expected<std::unique_ptr<lv_record::TakeEngine>, CaptureError>;

// A window given an exact size for its take, and how to give it its old size back.
struct SizedWindow {
  lv_record::PhysRect area;     // the window after the resize
  lv_record::PhysRect monitor;  // the monitor that holds most of it
  std::function<void()> restore;
};

// The window `id` of the window list resized to `width` x `height` pixels on one of `monitors`.
using SizeWindow = std::function<std::expected<SizedWindow, CmdError>(
    std::uint64_t id, std::uint32_t width, std::uint32_t height, const std::vector<lv_record::PhysRect>& monitors)>;

struct RecordingState {
  lv_record::RecordState take;

  std::function<EngineAnswer(const EngineStart&)> start_engine;
  // Where a new take is saved.
  std::function<std::filesystem::path()> destination;
  std::function<std::expected<std::vector<lv_record::AudioInput>, std::string>()> microphones;
  // The enlarged pointer on or off; false when the desktop refused.
  std::function<bool(bool)> big_pointer;
  // The pointer in physical pixels; none when it cannot be read.
  std::function<std::optional<lv_record::PointerAt>()> pointer;
  // Whether the primary button is down anywhere on the desktop: a drag of the bar is still going on.
  std::function<bool()> primary_held;
  // Other programs' windows on screen, front to back.
  std::function<std::vector<lv_capture::WindowInfo>()> other_windows;
  // The ffmpeg program, none when it is missing.
  std::function<std::optional<std::filesystem::path>()> recorder_program;
  SizeWindow size_window;

  // How long a hidden window or closed overlays get to leave the screen.
  std::chrono::milliseconds settle{250};
  std::chrono::milliseconds period{50};

  // The bar's moves so far: a check of where the bar ended waits for the last. UI thread.
  std::uint64_t bar_moves = 0;
};

// "Screen Recording {time}.mov" in "Lorvane" of the Movies folder (else of the home folder, else of
// the temporary folder), with " (n)" added when the name is taken.
std::filesystem::path movie_destination();

// The system's own: the ffmpeg program on this X display, the PulseAudio server, the X pointer and its
// cursor theme, and the window list. A pointer a crashed run left enlarged gets its size back.
std::shared_ptr<RecordingState> system_recording_state();

// UI thread. A bar closed under a running take (by the window manager) would leave no way to stop
// it: the take is stopped and saved. A bar moved off every screen is put back.
void on_window_event(const std::shared_ptr<RecordingState>& recording,
                     const std::shared_ptr<windows::WindowHost>& windows, const lv_shell::WindowEvent& event);

}  // namespace lv_app_lib::record
