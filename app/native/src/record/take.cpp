/*
 * Carries one recording from the claim of the single slot to the answer, a movie path or null.
 * record_take prepares the calling window and any resized window, hands over to run, and cleans up
 * after it whatever the outcome. run settles the area, by a pick on overlays if needed, then
 * starts the engine, fills the shared take state, opens the bar and the studio and waits for the
 * take's loop. Window work goes through Ui to the UI thread, while waits and slow work go through
 * await_job.
 */
#include "record/take.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <thread>

#include "lv_base/json_write.hpp"
#include "lv_base/utf8.hpp"
#include "lv_capture/capabilities.hpp"
#include "lv_record/studio_geometry.hpp"
#include "capture/capture_state.hpp"
#include "record/recording_windows.hpp"
#include "shortcuts/shortcuts.hpp"

namespace lv_app_lib::record {
namespace {

using commands::Context;
using commands::Outcome;
using lv_base::json::Json;
using lv_capture::CaptureMode;
using capture::capture_error;
using lv_record::PhysRect;

void warn(const std::string& text) { spdlog::warn("recording: {}", text); }

// Window work on the UI thread, waited for; a loop that no longer runs leaves the windows as they are.
class Ui {
 public:
  Ui(Context& ctx, std::shared_ptr<windows::WindowHost> windows, std::shared_ptr<RecordHost> host,
     shortcuts::Shortcuts* shortcuts)
      : ctx_(ctx), windows_(std::move(windows)), host_(std::move(host)), shortcuts_(shortcuts) {}

  // An empty answer means that the UI loop is gone, not that the work failed. The result is
  // wrapped in an optional, which cannot hold void, so work with nothing to tell returns true.
  template <class Work>
  auto run(Work work) -> std::optional<decltype(work(std::declval<Hosts>()))> {
    // `work` is captured by reference, which holds because the call waits for the result.
    auto done = ctx_.run_on_ui([this, &work] { return work(Hosts{*windows_, *host_}); });
    if (!done) return std::nullopt;
    return std::move(*done);
  }
  shortcuts::Shortcuts* shortcuts() const { return shortcuts_; }

 private:
  Context& ctx_;
  std::shared_ptr<windows::WindowHost> windows_;
  std::shared_ptr<RecordHost> host_;
  // May be null; those who use it check first.
  shortcuts::Shortcuts* shortcuts_;
};

// The monitor under the pointer, else the calling window's, else the first (the primary) one.
std::optional<lv_shell::Monitor> monitor_here(Ui& ui, RecordingState& recording, const std::string& window) {
  // Read before going to the UI thread; without a position the search starts at the calling
  // window.
  const auto pointer = recording.pointer();
  auto found = ui.run([&](Hosts hosts) -> std::optional<lv_shell::Monitor> {
    const std::vector<lv_shell::Monitor> monitors = hosts.windows.monitors();
    if (pointer) {
      for (const lv_shell::Monitor& monitor : monitors) {
        const PhysRect m = phys_rect(monitor);
        // The right and bottom edges are left out, so neighbours never both match: with monitors
        // at 0 and 1920, each 1920 wide, x = 1920 belongs to the second.
        if (pointer->x >= m.x && pointer->x < m.x + m.w && pointer->y >= m.y && pointer->y < m.y + m.h) return monitor;
      }
    }
    if (auto current = hosts.windows.current_monitor(window); current && *current) return **current;
    if (!monitors.empty()) return monitors.front();
    return std::nullopt;
  });
  // Two layers of absence, no UI loop and no monitor, become one empty answer.
  return found ? *found : std::nullopt;
}

// The overlays' events while the user chooses.
class OverlayEvents final : public lv_record::PickEvents {
 public:
  OverlayEvents(AppHandle& app, std::string_view prefix) : app_(app), prefix_(prefix) {}
  void hover(std::size_t monitor) override { (void)app_.emit_all("record-hover", std::to_string(monitor)); }
  void pointer(std::size_t overlay, std::optional<lv_record::PointerAt> at) override {
    // An empty position is sent as JSON null, which tells the overlay that the pointer is not on
    // it.
    std::string payload = "null";
    if (at) payload = lv_base::json::to_compact_text(Json{{"x", at->x}, {"y", at->y}});
    (void)app_.emit_to(fmt::format("{}{}", prefix_, overlay), "record-pointer", payload);
  }

 private:
  AppHandle& app_;
  // A view, not a copy: the text behind the prefix must outlive this object.
  std::string_view prefix_;
};

// Escape through the global shortcuts, when the program has them.
class EscapeThroughShortcuts final : public lv_record::KeyGrabs {
 public:
  explicit EscapeThroughShortcuts(shortcuts::Shortcuts* shortcuts) : shortcuts_(shortcuts) {}
  // Without shortcuts the grab is refused with a reason, not silently dropped.
  std::expected<void, std::string> grab_escape(std::function<void()> on_press) override {
    if (!shortcuts_) return std::unexpected(std::string("no global shortcuts"));
    return shortcuts_->hold_escape(std::move(on_press));
  }
  void release_escape() override {
    if (shortcuts_) shortcuts_->let_escape_go();
  }

 private:
  shortcuts::Shortcuts* shortcuts_;
};

// Shows the overlays, waits for a choice and takes them down again. The result has two layers: an
// error when the overlays or the job fail, and an empty choice when the pick ends without one.
template <class Choice>
std::expected<std::optional<Choice>, CmdError> pick(Context& ctx, AppHandle& app, Ui& ui, RecordingState& recording,
                                                    std::string_view prefix, const std::string& title,
                                                    const std::vector<lv_shell::Monitor>& monitors,
                                                    lv_record::Guarded<std::shared_ptr<lv_record::PickAnswer<Choice>>>& slot) {
  // The take's discard flag ends the pick as well: the Escape hold and the wait below share it.
  std::atomic<bool>& cancel = recording.take.discard;
  EscapeThroughShortcuts keys(ui.shortcuts());
  auto held = ui.run([&](Hosts) { return lv_record::EscapeKey::hold(keys, cancel, warn); });
  auto answer = std::make_shared<lv_record::PickAnswer<Choice>>();
  // The slot is filled before the overlays open, so a quick click finds a place to put its answer.
  slot.set(answer);
  // Run as a lambda so that an early return leaves only this step; the clean-up below follows in
  // each case.
  auto outcome = [&]() -> std::expected<std::optional<Choice>, CmdError> {
    auto opened = ui.run([&](Hosts hosts) { return open_overlays(hosts, prefix, title, monitors); });
    if (opened && !*opened) return std::unexpected(opened->error());
    std::vector<PhysRect> desk;
    for (const lv_shell::Monitor& monitor : monitors) desk.push_back(phys_rect(monitor));
    // The scale of the first monitor, or 1 when there is none.
    const double pointer_scale = desk.empty() ? 1.0 : desk.front().scale;
    return ctx.await_job([&] {
      lv_record::PickTracker tracker(desk, pointer_scale, prefix == lv_record::screen_prefix);
      OverlayEvents events(app, prefix);
      return lv_record::wait_pick<Choice>(*answer, cancel, tracker, recording.pointer, events);
    });
  }();
  // Closing the overlays and letting Escape go share one UI step. `keys` is declared before
  // `held`, so it is still alive here.
  ui.run([&](Hosts hosts) {
    close_overlays(hosts, prefix);
    if (held) held->release(keys);
    return true;
  });
  return outcome;
}

// What to record and where the bar goes. For a whole screen both areas are the same and `picked`
// is false, which makes run open the bar without a target.
struct Recorded {
  PhysRect monitor;  // where the bar goes
  PhysRect area;
  bool picked = false;  // the area is a part of the monitor
};

std::expected<std::optional<Recorded>, CmdError> choose_area(Context& ctx, AppHandle& app, Ui& ui,
                                                              RecordingState& recording, CaptureMode mode,
                                                              const lv_shell::Monitor& here) {
  std::vector<lv_shell::Monitor> monitors = ui.run([](Hosts hosts) { return hosts.windows.monitors(); })
                                                .value_or(std::vector<lv_shell::Monitor>{});
  // When the list is empty or the UI loop is gone, the monitor found earlier stands in, so the
  // list below has at least one entry.
  if (monitors.empty()) monitors.push_back(here);
  // With a single screen there is nothing to choose, so no overlay opens.
  if (mode == CaptureMode::screen && monitors.size() < 2) return Recorded{phys_rect(here), phys_rect(here), false};
  std::optional<Recorded> chosen;
  if (mode == CaptureMode::screen) {
    auto index = pick<std::size_t>(ctx, app, ui, recording, lv_record::screen_prefix, "Record a screen", monitors,
                                   recording.take.screen_pick);
    if (!index) return std::unexpected(index.error());
    // The index comes from the pick and is checked against the list: with two monitors, 2 is
    // dropped and counts as no choice.
    if (*index && **index < monitors.size()) {
      const PhysRect m = phys_rect(monitors[**index]);
      chosen = Recorded{m, m, false};
    }
  } else {
    // Regions and windows share one kind of pick and one slot; this flag tells them apart. It is
    // written both ways before the overlays open, so nothing remains from the take before.
    recording.take.window_pick.exchange(mode == CaptureMode::window);
    auto region = pick<lv_record::RegionPick>(ctx, app, ui, recording, lv_record::region_prefix,
                                              mode == CaptureMode::window ? "Record a window" : "Record a region",
                                              monitors, recording.take.region_pick);
    if (!region) return std::unexpected(region.error());
    if (auto accepted = lv_record::accepted(*region, monitors.size()))
      chosen = Recorded{phys_rect(monitors[accepted->monitor]), accepted->area, true};
  }
  // The overlays have just been closed; the pause gives them time to leave the screen before the
  // recorder starts. A pick without a choice does not wait.
  if (chosen) std::this_thread::sleep_for(recording.settle);
  return chosen;
}

void announce(AppHandle& app, const lv_record::RecordStatus& status) {
  (void)app.emit_all("record-state", lv_record::status_json(status));
}

// `sized`: the window resized for the take, recorded without a pick.
Outcome run(Context& ctx, AppHandle& app, Ui& ui, RecordingState& recording, const TakeRequest& request,
            const lv_shell::Monitor& here, const std::optional<SizedWindow>& sized) {
  // A placeholder: one of the two branches below replaces it.
  std::expected<std::optional<Recorded>, CmdError> area = Recorded{};
  if (sized) area = Recorded{sized->monitor, sized->area, true};
  else area = choose_area(ctx, app, ui, recording, request.mode, here);
  if (!area) return std::unexpected(area.error());
  // The pick was given up, which answers null and is not an error.
  if (!*area) return Json(nullptr);
  const Recorded recorded = **area;
  const RecordOptions& options = request.options;

  std::optional<std::string> microphone;
  if (options.mic_device) {
    auto listed = ctx.await_job([&] { return recording.microphones(); });
    if (!listed) return std::unexpected(listed.error());
    if (*listed) {
      // The asked microphone counts only if it is listed now. If "a" is asked for and only "b" and
      // "c" are there, `microphone` stays empty and the take goes on without it.
      for (const lv_record::AudioInput& input : **listed)
        if (input.id == *options.mic_device) microphone = input.id;
    }
  }
  const lv_record::Sound sound = lv_record::sound_of(options.audio, microphone, options.system_audio);
  const lv_record::Rect grab{recorded.area.x, recorded.area.y, recorded.area.w, recorded.area.h};
  auto started = ctx.await_job([&] {
    return recording.start_engine({grab, lv_record::shows_pointer(options.pointer), sound});
  });
  // The outer error means that the job itself failed, the inner one that the engine did not start.
  if (!started) return std::unexpected(started.error());
  if (!*started) {
    // A start the user cancelled ends like a pick given up, with null.
    if (started->error().kind == CaptureError::Kind::cancelled) return Json(nullptr);
    return std::unexpected(capture_error(started->error()));
  }
  std::unique_ptr<lv_record::TakeEngine> engine = std::move(**started);

  lv_record::RecordState& take = recording.take;
  // The take begins paused. Its state is filled before the bar and the studio open, so they find
  // the settings of this take and not those of the last.
  take.pause.exchange(true);
  take.audio.exchange(options.audio);
  take.mic.set(microphone);
  take.system_audio.exchange(options.system_audio);
  take.pointer.set(options.pointer);
  take.clock.begin();
  take.started.exchange(true);

  const lv_capture::Capabilities caps = lv_capture::capabilities();
  const StudioCapabilities can{caps.video_audio, caps.video_system_audio, caps.video_hide_pointer};
  // The studio is told of the microphone really found, not of the one asked for.
  RecordOptions studio_options = options;
  studio_options.mic_device = microphone;
  ui.run([&](Hosts hosts) {
    const std::optional<PhysRect> target = recorded.picked ? std::optional(recorded.area) : std::nullopt;
    // The engine already runs, so a bar or a studio that cannot open is only logged and the take
    // goes on.
    if (auto bar = open_bar(hosts, recorded.monitor, target); !bar) warn(fmt::format("recording bar: {}", bar.error().message));
    if (auto studio = open_studio(hosts, take, recorded.area, studio_options, can, ui.shortcuts()); !studio)
      warn(fmt::format("recording studio: {}", studio.error().message));
    return true;
  });

  const std::filesystem::path destination = recording.destination();
  lv_record::LoopHooks hooks;
  hooks.announce = [&app](const lv_record::RecordStatus& status) { announce(app, status); };
  hooks.warn = warn;
  hooks.big_pointer = recording.big_pointer;
  hooks.period = recording.period;
  // Waits here for the whole take. The job works on locals by reference: the engine, the sound,
  // the path and the hooks must stay in place until it returns.
  auto ended = ctx.await_job([&] { return lv_record::run_take(*engine, take, sound, destination, hooks); });
  if (!ended) return std::unexpected(ended.error());
  if (!*ended) return std::unexpected(capture_error(ended->error()));
  // A take that ended with nothing to keep gives null, so the path is returned only for a movie.
  if (**ended == lv_record::TakeEnd::nothing) return Json(nullptr);
  return Json(lv_base::utf8::lossy(destination.string()));
}

}  // namespace

Outcome record_take(Context& ctx, AppHandle& app, RecordingState& recording,
                    std::shared_ptr<windows::WindowHost> windows, std::shared_ptr<RecordHost> host,
                    const TakeRequest& request) {
  // The claim comes before any window is touched, so a second call leaves the running take alone.
  // It stays in scope until the clean-up at the end is done.
  auto claim = lv_record::TakeClaim::claim(recording.take);
  if (!claim) return std::unexpected(CmdError{ErrorCode::busy, "a recording is already in progress"});
  // This local keeps the shortcuts for the whole take, as Ui holds only a plain pointer to them.
  auto shortcuts = app.states().get<shortcuts::Shortcuts>();
  Ui ui(ctx, std::move(windows), std::move(host), shortcuts.get());

  const auto here = monitor_here(ui, recording, request.window);
  if (!here) return std::unexpected(CmdError{ErrorCode::unavailable, "no screen found"});
  // True for a window that is invisible or minimized. It is read before the take hides the window
  // itself, and a query that fails counts as not hidden.
  const bool was_hidden = ui.run([&](Hosts hosts) {
                            auto visible = hosts.windows.is_visible(request.window);
                            if (visible && !*visible) return true;
                            auto minimized = hosts.windows.is_minimized(request.window);
                            return minimized && *minimized;
                          }).value_or(false);
  const std::vector<lv_shell::Monitor> monitors =
      ui.run([](Hosts hosts) { return hosts.windows.monitors(); }).value_or(std::vector<lv_shell::Monitor>{});
  auto bring_back = [&] {
    ui.run([&](Hosts hosts) {
      for (auto asked : {windows::WindowRequest::show, windows::WindowRequest::unminimize, windows::WindowRequest::focus})
        (void)hosts.windows.request(request.window, asked);
      return true;
    });
  };
  if (request.hide_window) {
    ui.run([&](Hosts hosts) { return hosts.windows.request(request.window, windows::WindowRequest::hide).has_value(); });
    // A take that begins with a pick waits after it instead.
    const bool picks_first = !request.sized && (request.mode != CaptureMode::screen || monitors.size() > 1);
    // One screen, or a window already named to be sized, waits here; several screens, a region or
    // a window pick wait at the end of choose_area.
    if (!picks_first) std::this_thread::sleep_for(recording.settle);
  }
  std::optional<SizedWindow> sized;
  if (request.sized) {
    std::vector<PhysRect> desk;
    for (const lv_shell::Monitor& monitor : monitors) desk.push_back(phys_rect(monitor));
    const SizedRecord& asked = *request.sized;
    auto resized = ctx.await_job([&] { return recording.size_window(asked.id, asked.width, asked.height, desk); });
    // Nothing but the calling window has changed so far, so bringing it back is the whole
    // clean-up. The outer failure is the job's, the inner one the resizing's.
    if (!resized || !*resized) {
      if (request.hide_window) bring_back();
      return std::unexpected(!resized ? resized.error() : resized->error());
    }
    sized = std::move(**resized);
  }

  Outcome answer = run(ctx, app, ui, recording, request, *here, sized);

  // Reached after a saved movie, a pick given up and an error alike, since run hands all of them
  // back as a value.
  ui.run([&](Hosts hosts) {
    close_take_windows(hosts, ui.shortcuts());
    return true;
  });
  (void)recording.big_pointer(false);
  // The resized window is put back only if the request asks for it, and after the take's own
  // windows are gone.
  if (sized && request.sized->restore) (void)ctx.await_job([&] {
    sized->restore();
    return true;
  });
  // An error and a null both count as not saved.
  const bool saved = answer && std::holds_alternative<Json>(*answer) && !std::get<Json>(*answer).is_null();
  // A window hidden for the take comes back in any case. One that was already hidden is shown only
  // when there is a movie to present, and otherwise stays hidden.
  if (request.hide_window || (was_hidden && saved)) bring_back();
  return answer;
}

}  // namespace lv_app_lib::record
