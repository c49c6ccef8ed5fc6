// The recording commands: the one that runs a take, the pickers' answers, and those with which the bar
// and the studio steer it. Most only set the take's flags, which its loop reads at its next pass.

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "commands/bodies.hpp"
#include "lv_base/json_write.hpp"
#include "lv_record/studio_geometry.hpp"
#include "record/recording_windows.hpp"
#include "record/take.hpp"

namespace lv_app_lib::commands {
namespace {

using lv_record::PhysRect;
using record::Hosts;
using record::RecordingState;

// The studio's record, changed when the studio is open.
template <class Change>
void change_studio(RecordingState& recording, Change change) {
  // With no studio open the change is dropped. Callers that also set a value of the take have
  // still set that one.
  recording.take.studio.change([&](std::optional<lv_record::Studio>& studio) {
    if (studio) change(*studio);
  });
}

// The recording library answers with JSON as text; parsing it makes the command's answer an
// object, where the text itself would reach the page as a quoted string.
Json parsed(const std::string& text) { return lv_base::json::Json::parse(text); }

// "{owner} — {title}"; the owner alone for an untitled window; a title that names its owner already as
// it is.
std::string window_title(const lv_capture::WindowInfo& window) {
  if (window.title.empty()) return window.app;
  // Only a leading owner name counts: for the owner Editor, the title "Editor: notes.txt" stays as
  // it is, while "notes.txt" becomes "Editor — notes.txt".
  if (window.app.empty() || window.title.starts_with(window.app)) return window.title;
  return fmt::format("{} — {}", window.app, window.title);
}

}  // namespace

Outcome record_screen(Context& ctx, AppHandle& app, std::string window, std::shared_ptr<RecordingState> recording,
                      std::shared_ptr<windows::WindowHost> windows, std::shared_ptr<record::RecordHost> host,
                      lv_capture::CaptureMode mode, bool hide_window, std::optional<record::RecordOptions> options,
                      std::optional<record::SizedRecord> sized) {
  record::TakeRequest request{std::move(window), mode, hide_window, options.value_or(record::RecordOptions{}), sized};
  return record::record_take(ctx, app, *recording, std::move(windows), std::move(host), request);
}

Outcome stop_recording(Context&, AppHandle& app, std::shared_ptr<RecordingState> recording) {
  lv_record::RecordState& take = recording->take;
  // Set before the check of started, so a stop that comes before the take has started is still
  // noted; in that case there is no running state to announce and no event is sent.
  take.stop.exchange(true);
  if (!take.started.load()) return Json(nullptr);
  if (auto status = take.clock.status(std::chrono::steady_clock::now())) {
    // The phase is overwritten in the status just taken from the clock, so listeners to
    // "record-state" hear of the stop at once instead of waiting for the take's loop to act on the
    // flag.
    status->phase = lv_record::Phase::stopping;
    (void)app.emit_all("record-state", lv_record::status_json(*status));
  }
  return Json(nullptr);
}

Outcome cancel_recording(Context&, std::shared_ptr<RecordingState> recording) {
  recording->take.discard.exchange(true);
  return Json(nullptr);
}

Outcome pause_recording(Context&, std::shared_ptr<RecordingState> recording, bool paused) {
  recording->take.pause.exchange(paused);
  return Json(nullptr);
}

Outcome record_status(Context&, std::shared_ptr<RecordingState> recording) {
  auto status = recording->take.clock.status(std::chrono::steady_clock::now());
  if (!status) return Json(nullptr);
  return parsed(lv_record::status_json(*status));
}

Outcome record_windows(Context& ctx, std::string window, std::shared_ptr<RecordingState> recording,
                       std::shared_ptr<windows::WindowHost> windows) {
  // Null says that no window is being picked, which the page can tell apart from an empty list,
  // the answer when there is nothing to choose from.
  if (!recording->take.window_pick.load()) return Json(nullptr);
  struct Overlay {
    double scale = 1, x = 0, y = 0;
  };
  // The window host is asked on the UI thread, while this command is listed as a job. If the hop
  // fails or a value cannot be had, the overlay counts as unscaled and at the desktop's origin.
  const Overlay overlay = ctx.run_on_ui([&] {
                               Overlay o;
                               if (auto scale = windows->scale_factor(window)) o.scale = *scale;
                               if (auto at = windows->inner_position(window)) o = {o.scale, double(at->x), double(at->y)};
                               return o;
                             }).value_or(Overlay{});
  Json list = Json::array();
  for (const lv_capture::WindowInfo& listed : recording->other_windows()) {
    const lv_record::CssRect at =
        lv_record::window_on_overlay({listed.x, listed.y, listed.w, listed.h}, overlay.x, overlay.y, overlay.scale);
    list.push_back(Json{{"rect", Json{{"x", at.x}, {"y", at.y}, {"w", at.w}, {"h", at.h}}}, {"title", window_title(listed)}});
  }
  return list;
}

Outcome record_screen_picked(Context&, std::string window, std::shared_ptr<RecordingState> recording,
                             std::shared_ptr<windows::WindowHost> windows, bool chosen) {
  std::optional<std::size_t> choice;
  if (chosen) choice = lv_record::overlay_index(window, lv_record::screen_prefix);
  // Given also when nothing was chosen: an empty choice tells whoever waits for the pick that none
  // will come.
  if (auto answer = recording->take.screen_pick.take()) answer->give(choice);
  record::hide_overlays(*windows, lv_record::screen_prefix);
  return Json(nullptr);
}

Outcome record_region_picked(Context&, std::string window, std::shared_ptr<RecordingState> recording,
                             std::shared_ptr<windows::WindowHost> windows, std::optional<lv_record::CssRect> rect) {
  std::optional<lv_record::RegionPick> choice;
  const auto index = lv_record::overlay_index(window, lv_record::region_prefix);
  // A choice needs both a rectangle and a window label with an index; lacking either, the pick
  // stays empty. The rectangle is in the overlay's CSS pixels, so the overlay's scale and position
  // are needed to place it on the desktop, and an unknown scale counts as 1.
  if (rect && index) {
    const double scale = windows->scale_factor(window).value_or(1.0);
    const auto origin = windows->inner_position(window).value_or(lv_shell::PixelPoint{});
    choice = lv_record::RegionPick{*index, lv_record::picked_on_desktop(*rect, scale, origin.x, origin.y)};
  }
  if (auto answer = recording->take.region_pick.take()) answer->give(choice);
  record::hide_overlays(*windows, lv_record::region_prefix);
  return Json(nullptr);
}

// The recorder is the ffmpeg program: a system without it is told which package brings it.
Outcome record_setup(Context&, std::shared_ptr<RecordingState> recording) {
  Json setup = Json::object();
  const bool missing = !recording->recorder_program();
  setup["missing"] = missing ? Json::array({"ffmpeg"}) : Json::array();
  setup["command"] = missing ? Json("sudo apt install ffmpeg") : Json(nullptr);
  setup["canInstall"] = false;
  setup["downloadUrl"] = missing ? Json("https://ffmpeg.org/download.html") : Json(nullptr);
  return setup;
}

Outcome install_record_tools(Context&) {
  return std::unexpected(CmdError{ErrorCode::unavailable, "capture unavailable: install the tools with your package manager"});
}

Outcome studio_info(Context&, std::shared_ptr<RecordingState> recording) {
  const auto studio = recording->take.studio.get();
  if (!studio) return Json(nullptr);
  return parsed(lv_record::studio_info_json(studio->info));
}

Outcome studio_audio(Context&, std::shared_ptr<RecordingState> recording, bool on) {
  // The choice is written twice: the take's flag is what the recording goes by, and the studio's
  // record is what studio_info reports. Setting just one would leave the page showing something
  // other than what is recorded.
  recording->take.audio.exchange(on);
  change_studio(*recording, [on](lv_record::Studio& studio) { studio.info.audio = on; });
  return Json(nullptr);
}

Outcome studio_system_audio(Context&, std::shared_ptr<RecordingState> recording, bool on) {
  recording->take.system_audio.exchange(on);
  change_studio(*recording, [on](lv_record::Studio& studio) { studio.info.system_audio = on; });
  return Json(nullptr);
}

Outcome studio_audio_input(Context&, std::shared_ptr<RecordingState> recording, std::optional<std::string> id) {
  recording->take.mic.set(id);
  change_studio(*recording, [&id](lv_record::Studio& studio) { studio.info.mic_device = id; });
  return Json(nullptr);
}

// Without a sound server there is no microphone to offer.
Outcome studio_audio_inputs(Context&, std::shared_ptr<RecordingState> recording) {
  Json list = Json::array();
  auto inputs = recording->microphones();
  if (!inputs) spdlog::warn("recording: {}", inputs.error());
  // A failed listing has been logged above and ends as an empty list. value_or returns a list of
  // its own, which the loop keeps alive until it ends.
  for (const lv_record::AudioInput& input : inputs.value_or(std::vector<lv_record::AudioInput>{}))
    list.push_back(Json{{"id", input.id}, {"name", input.name}});
  return list;
}

Outcome studio_pointer(Context&, std::shared_ptr<RecordingState> recording, lv_record::Pointer pointer) {
  recording->take.pointer.set(pointer);
  change_studio(*recording, [pointer](lv_record::Studio& studio) { studio.info.pointer = pointer; });
  return Json(nullptr);
}

Outcome studio_camera(Context& ctx, std::shared_ptr<RecordingState> recording, std::shared_ptr<windows::WindowHost> windows,
                      std::shared_ptr<record::RecordHost> host, bool show) {
  const auto studio = recording->take.studio.get();
  if (!studio) return Json(nullptr);
  // Two failures are nested in the result: the outer one is a hop to the UI thread that did not
  // happen, the inner one a camera window that would not open. They are checked in that order
  // below, since the inner result exists only if the hop succeeded.
  auto shown = ctx.run_on_ui([&]() -> std::expected<void, CmdError> {
    Hosts hosts{*windows, *host};
    if (show && !windows->exists("rec-camera")) {
      // Opened before the record is changed, so a camera that fails to open leaves the studio's
      // record as it was.
      if (auto opened = record::open_camera(hosts, studio->area); !opened) return opened;
    }
    if (!show) host->close("rec-camera");
    bool camera_full = false;
    recording->take.studio.change([&](std::optional<lv_record::Studio>& open) {
      // The studio is looked up again because it may have closed since the look before the hop;
      // camera_full then stays false.
      if (!open) return;
      open->info.camera = show;
      // Hiding the camera forgets its full view, so the next showing starts without it.
      if (!show) open->camera_full = false;
      camera_full = open->camera_full;
    });
    record::order_studio(hosts, show && camera_full);
    return {};
  });
  if (!shown) return std::unexpected(shown.error());
  if (!*shown) return std::unexpected(shown->error());
  return Json(nullptr);
}

Outcome studio_camera_full(Context&, std::shared_ptr<RecordingState> recording, std::shared_ptr<windows::WindowHost> windows,
                           std::shared_ptr<record::RecordHost> host, bool full) {
  change_studio(*recording, [full](lv_record::Studio& studio) { studio.camera_full = full; });
  record::order_studio(Hosts{*windows, *host}, full);
  return Json(nullptr);
}

Outcome studio_draw(Context&, std::shared_ptr<RecordingState> recording, std::shared_ptr<windows::WindowHost> windows,
                    std::shared_ptr<record::RecordHost> host, bool on) {
  record::switch_drawing(Hosts{*windows, *host}, recording->take, on);
  return Json(nullptr);
}

// The boxes go to the take in desktop pixels, for a recorder that blurs what it records.
Outcome studio_blur(Context&, std::shared_ptr<RecordingState> recording, std::shared_ptr<windows::WindowHost> windows,
                    std::vector<record::BlurBox> boxes) {
  // False tells the page that there is no drawing window, and the boxes set earlier stay as they
  // were.
  if (!windows->exists("rec-draw")) return Json(false);
  const auto studio = recording->take.studio.get();
  std::vector<lv_record::Rect> blur;
  if (studio) {
    const PhysRect& area = studio->area;
    for (const record::BlurBox& box : boxes) {
      if (!(box.w > 0 && box.h > 0)) continue;
      // With an area at x 1920, y 0 and scale 2, a box at 10, 20 of 100 by 50 becomes 1940, 40 of
      // 200 by 100.
      blur.push_back({area.x + box.x * area.scale, area.y + box.y * area.scale, box.w * area.scale, box.h * area.scale});
    }
  }
  // Each call that gets here replaces the whole list; with no studio open the new list is empty,
  // which removes the earlier boxes.
  recording->take.blur.set(std::move(blur));
  return Json(true);
}

}  // namespace lv_app_lib::commands
