/*
 * Connects the recording state to the real system: ffmpeg, the X display, the pointer, the window
 * list and the save folder. `system_recording_state` fills the state's functions with the helpers
 * here, and the commands then reach the system only through them. `on_window_event` links the
 * bar's window to the same state, turning its closing into a stop request and its moves into a
 * check of where it ended.
 */
#include "record/recording_state.hpp"

#include <fmt/format.h>
#include <glib.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "capture/capture_state.hpp"
#include "lv_capture/timestamp.hpp"
#include "lv_media/ffmpeg_locator.hpp"
#include "lv_media/video.hpp"
#include "lv_record/x11_cursor.hpp"
#include "record/bar_return.hpp"
#include "record/x11_pointer.hpp"
#include "lv_x11/screen_layout.hpp"

namespace lv_app_lib::record {
namespace {

namespace fs = std::filesystem;

// Adapts concat_videos to the form lv_record expects, with the error reduced to its text.
lv_record::Join join_with_engine() {
  return [](std::span<const fs::path> parts, const fs::path& output) -> std::expected<void, std::string> {
    if (auto joined = lv_media::concat_videos(parts, output); !joined) return std::unexpected(joined.error().text());
    return {};
  };
}

lv_record::Cut cut_with_engine() {
  return [](const fs::path& input, const fs::path& output, const lv_record::Rect& crop) -> std::expected<void, std::string> {
    if (auto cut = lv_media::crop_video(input, output, {crop.x, crop.y, crop.w, crop.h}); !cut)
      return std::unexpected(cut.error().text());
    return {};
  };
}

EngineAnswer start_ffmpeg(const EngineStart& start) {
  // getenv gives null when the variable is unset, and a string must not be built from null, so
  // that case becomes an empty display name.
  const char* display = std::getenv("DISPLAY");
  lv_record::Screen screen{lv_media::find_ffmpeg(), display ? display : "", lv_x11::screen_layout().displays};
  auto recording = lv_record::Recording::start(start.area, start.show_pointer, std::move(screen));
  if (!recording) return std::unexpected(recording.error());
  // Set before the recording is moved into the engine on the next line; after that this object is
  // moved from.
  recording->set_sound(start.sound);
  return std::make_unique<lv_record::RecordingEngine>(std::move(*recording), join_with_engine(), cut_with_engine());
}

// The pointer's size, put back from the marker a crashed run left, then changed only for takes.
class PointerSize {
 public:
  PointerSize() : cursor_(lv_record::x11_cursor_size()) {
    auto marker = lv_record::pointer_marker();
    if (cursor_ && marker) {
      big_.emplace(*cursor_, *marker);
      big_->restore_left_over();
    }
  }
  // Without a readable cursor size or a marker place nothing can be enlarged: turning on answers
  // false, and turning off answers true because there is nothing to undo.
  bool set_big(bool on) { return big_ ? big_->set_big(on) : !on; }

 private:
  // Declared before `big_`, which is built on it: members are destroyed in reverse order, so the
  // cursor outlives it.
  std::unique_ptr<lv_record::CursorSize> cursor_;
  std::optional<lv_record::BigPointer> big_;
};

fs::path base_folder() {
  // A variable or folder that is set but empty is passed over like a missing one.
  if (const char* videos = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS); videos && *videos) return videos;
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::error_code error;
  fs::path temp = fs::temp_directory_path(error);
  return error ? fs::path("/tmp") : temp;
}

// Through the window manager; the window list shows the new size once the window has taken it.
std::expected<SizedWindow, CmdError> size_through_window_manager(std::uint64_t id, std::uint32_t width,
                                                                      std::uint32_t height,
                                                                      const std::vector<lv_record::PhysRect>& monitors) {
  using Kind = CaptureError::Kind;
  using capture::capture_error;
  const capture::WindowSystem system = capture::x11_window_system();
  std::optional<lv_capture::WindowInfo> window;
  for (const lv_capture::WindowInfo& listed : lv_capture::list(*system.windows, std::uint32_t(::getpid())))
    if (listed.id == id) window = listed;
  if (!window) return std::unexpected(CmdError{ErrorCode::not_found, "the window is no longer on screen"});
  if (!system.resizing_allowed) return std::unexpected(capture_error({Kind::resize_denied, {}}));
  const auto on = lv_record::monitor_of(monitors, window->x, window->y, window->w, window->h);
  if (!on) return std::unexpected(CmdError{ErrorCode::unavailable, "no screen found"});
  const lv_record::PhysRect monitor = monitors[*on];
  // Turns the window list's units into pixels. With a scale of 2, a wanted width of 1920 is
  // requested as 960, and a listed 960 counts as 1920 in the checks below.
  const double k = lv_record::usable_scale(monitor.scale);
  if (auto resized = system.resizer->set_size(*window, width / k, height / k); !resized)
    return std::unexpected(capture_error(resized.error()));
  lv_capture::WindowInfo now = *window;
  // The window manager applies the size in its own time, so the list is polled for up to 40 × 50
  // ms, two seconds, blocking the calling thread. A failed read keeps the last known window.
  for (int tries = 0; tries < 40; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (auto seen = lv_capture::window(*system.windows, id)) now = *seen;
    if (std::lround(now.w * k) == long(width) && std::lround(now.h * k) == long(height)) break;
  }
  // Another size is logged and not refused, because the area returned below is the one the window
  // really has.
  if (std::lround(now.w * k) != long(width) || std::lround(now.h * k) != long(height))
    spdlog::warn("recording: the window kept another size than {} × {}", width, height);
  // `restore` runs after this function has returned, so it holds its own copies of the resizer and
  // of the window as first listed. Its size is already in the list's units and needs no scaling.
  const lv_capture::WindowInfo before = *window;
  auto resizer = system.resizer;
  return SizedWindow{{now.x * k, now.y * k, now.w * k, now.h * k, monitor.scale}, monitor,
                     [resizer, before] { (void)resizer->set_size(before, before.w, before.h); }};
}

}  // namespace

fs::path movie_destination() {
  return lv_record::free_path(base_folder() / "Lorvane", fmt::format("Screen Recording {}", lv_capture::local_timestamp()),
                              "mov");
}

std::shared_ptr<RecordingState> system_recording_state() {
  auto state = std::make_shared<RecordingState>();
  state->start_engine = start_ffmpeg;
  state->destination = movie_destination;
  state->microphones = lv_record::audio_inputs;
  // Shared because std::function needs a callable that can be copied, and PointerSize owns a
  // unique_ptr and cannot be. Building it here also puts a left-over pointer size back before any
  // take starts.
  auto pointer_size = std::make_shared<PointerSize>();
  state->big_pointer = [pointer_size](bool on) { return pointer_size->set_big(on); };
  auto pointer = x11_pointer();
  state->pointer = std::move(pointer.at);
  state->primary_held = std::move(pointer.primary_held);
  // Asks for the window system on each call, so no connection is kept between calls by this
  // function.
  state->other_windows = [] {
    auto windows = capture::x11_window_system().windows;
    return lv_capture::list(*windows, std::uint32_t(::getpid()));
  };
  state->recorder_program = lv_media::find_ffmpeg;
  state->size_window = size_through_window_manager;
  return state;
}

void on_window_event(const std::shared_ptr<RecordingState>& recording,
                     const std::shared_ptr<windows::WindowHost>& windows, const lv_shell::WindowEvent& event) {
  if (event.label != "rec-bar") return;
  // Only a started take is stopped; a bar destroyed before that leaves the flag alone. The old
  // value is ignored, so a stop already requested stays requested.
  if (event.kind == lv_shell::WindowEventKind::destroyed && recording->take.started.load())
    recording->take.stop.exchange(true);
  if (event.kind == lv_shell::WindowEventKind::moved) bar_moved(recording, windows);
}

}  // namespace lv_app_lib::record
