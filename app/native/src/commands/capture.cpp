/*
 * Takes screenshots, reads clipboard pictures and shoots one window at a chosen size, each as the
 * body of a command. The commands that shoot first take the `CaptureGuard`, so that one capture
 * runs at a time, and hold it until their picture is registered or they fail. Pixels then go from
 * the shot through `raster_of` to `register_picture`, which stores them as a new open picture and
 * gives the answer. The clipboard commands share `clipboard_raster` and take no guard. Everything
 * asked of a window directly here runs inside `ctx.run_on_ui`.
 */
#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "capture/capture_state.hpp"
#include "capture/offered_windows.hpp"
#include "capture/own_windows.hpp"
#include "capture/window_crop.hpp"
#include "commands/bodies.hpp"
#include "commands/capture_mode_arg.hpp"
#include "documents/picture_layer.hpp"
#include "lv_capture/capabilities.hpp"
#include "lv_capture/clipboard.hpp"
#include "lv_capture/sized_capture.hpp"
#include "lv_capture/timestamp.hpp"
#include "lv_capture/window_shot.hpp"
#include "lv_engine/error.hpp"

namespace lv_capture {

// Accepts only the three listed names and leaves `out` untouched on an error. The unchecked
// dereference relies on `capture_mode_named` knowing each name in the list, so a name added here
// must be known there too.
lv_base::json::Status read_json(const lv_base::json::Json& v, CaptureMode& out, const lv_base::json::ReadContext&) {
  static constexpr std::string_view names[] = {"screen", "window", "region"};
  auto index = lv_base::json::read_variant_name(v, names);
  if (!index) return std::unexpected(index.error());
  out = *capture_mode_named(names[*index]);
  return {};
}

}  // namespace lv_capture

namespace lv_app_lib::commands {
namespace {

using capture::CaptureGuard;
using capture::CaptureState;
using capture::capture_error;
using windows::WindowHost;
using windows::WindowRequest;

// A hidden window gets this long to leave the screen before the shot.
constexpr std::chrono::milliseconds kHideTime{250};

CmdError busy() { return {ErrorCode::busy, "a capture is already in progress"}; }

// A new open picture named "{title} {local time}"; its summary is the answer.
Outcome register_picture(AppState& state, lv_engine::Raster picture, std::string_view title) {
  // The time in the name is that of the registering, after the shot and any cropping are done.
  auto summary = state.store.insert_derived(std::move(picture), fmt::format("{} {}", title, lv_capture::local_timestamp()));
  if (!summary) return std::unexpected(CmdError::from(std::move(summary.error())));
  return lv_engine::to_json(*summary);
}

// Taken by value so that callers move the picture in and its pixel buffer is handed on without a
// copy.
lv_engine::Raster raster_of(lv_capture::Picture picture) {
  return {picture.width, picture.height, std::move(picture.rgba)};
}

// The picture on the clipboard as an engine raster, or none when it holds no picture.
std::expected<std::optional<lv_engine::Raster>, CmdError> clipboard_raster(clipboard::Clipboard& board) {
  auto picture = lv_capture::clipboard_image(board);
  if (!picture) return std::unexpected(capture_error(picture.error()));
  // An empty clipboard is a success without a picture, which lets both callers answer null instead
  // of an error.
  if (!*picture) return std::optional<lv_engine::Raster>{};
  return raster_of(std::move(**picture));
}

Json capture_modes(const std::vector<lv_capture::CaptureMode>& modes) {
  Json list = Json::array();
  for (auto mode : modes) list.push_back(lv_capture::name(mode));
  return list;
}

// Requests to the calling window; a window that cannot take them is left as it is.
void ask_window(Context& ctx, const std::shared_ptr<WindowHost>& host, const std::string& window,
                std::initializer_list<WindowRequest> requests) {
  // The initializer list's storage belongs to the caller's expression, so the requests are copied
  // into a vector that the closure can own, like the host and the window name.
  std::vector<WindowRequest> asked(requests);
  (void)ctx.run_on_ui([host, window, asked] {
    // Requests run in the order given and each result is dropped, so a refused `show` does not
    // keep `unminimize` and `focus` from being tried.
    for (WindowRequest request : asked) (void)host->request(window, request);
    return true;
  });
}

// Where the calling window's content lies on the screen; none when the shell cannot say.
std::optional<capture::ScreenRect> window_rect(Context& ctx, const std::shared_ptr<WindowHost>& host,
                                               const std::string& window) {
  auto rect = ctx.run_on_ui([host, window]() -> std::optional<capture::ScreenRect> {
    auto position = host->inner_position(window);
    auto size = host->inner_size(window);
    // Negative sizes must be turned away before the casts below: -1 would become 4294967295 as an
    // unsigned width.
    if (!position || !size || size->width < 0 || size->height < 0) return std::nullopt;
    return capture::ScreenRect{position->x, position->y, std::uint32_t(size->width), std::uint32_t(size->height)};
  });
  // The outer result tells whether the UI call worked, the inner one whether the window had a
  // position and size; a failure of either becomes none.
  return rect ? *rect : std::nullopt;
}

// Copies row by row from tightly packed pixels of four bytes each. The crop must lie wholly inside
// the picture, as nothing here checks it. In a picture 100 wide, a crop at x 10, y 2 and 30 wide
// starts reading at byte (2 × 100 + 10) × 4 = 840 and copies 120 bytes a row, so its second row is
// written from byte 120.
lv_capture::Picture cropped(const lv_capture::Picture& picture, const capture::Crop& crop) {
  lv_capture::Picture part{crop.width, crop.height, std::vector<std::uint8_t>(std::size_t(crop.width) * crop.height * 4)};
  for (std::uint32_t row = 0; row < crop.height; ++row) {
    const auto from = picture.rgba.begin() + std::ptrdiff_t((std::size_t(crop.y + row) * picture.width + crop.x) * 4);
    std::copy(from, from + std::ptrdiff_t(crop.width) * 4, part.rgba.begin() + std::ptrdiff_t(std::size_t(row) * crop.width * 4));
  }
  return part;
}

std::vector<std::uint64_t> ids_of(const std::vector<capture::OwnWindow>& own) {
  std::vector<std::uint64_t> ids;
  for (const capture::OwnWindow& w : own) ids.push_back(w.id);
  return ids;
}

// The window to capture among those offered to the caller, and the caller's own window it is, if any.
struct SizedTarget {
  lv_capture::WindowInfo window;
  // Set only when the target is one of the program's own document windows; it then decides which
  // resizer is used and lifts the need for `resizing_allowed`.
  std::optional<std::string> own_label;
};

}  // namespace

Outcome capture_capabilities(Context&) {
  const lv_capture::Capabilities caps = lv_capture::capabilities();
  Json answer = Json::object();
  answer["platform"] = caps.platform;
  answer["modes"] = capture_modes(caps.modes);
  answer["systemPicker"] = caps.system_picker;
  answer["notes"] = caps.notes;
  answer["videoModes"] = capture_modes(caps.video_modes);
  answer["videoSystemPicker"] = caps.video_system_picker;
  answer["videoAudio"] = caps.video_audio;
  answer["videoSystemAudio"] = caps.video_system_audio;
  answer["videoHidePointer"] = caps.video_hide_pointer;
  answer["sizedWindow"] = caps.sized_window;
  return answer;
}

Outcome request_capture_permission(Context&) { return Json(lv_capture::name(lv_capture::request_permission())); }

Outcome capture_permission(Context&) { return Json(lv_capture::name(lv_capture::permission())); }

// X11 has no screen-recording permission, so there is no settings pane to open for it.
Outcome open_capture_settings(Context&) { return Json(nullptr); }

// Takes no guard, because the guard is held by the very capture that this is meant to stop.
Outcome cancel_capture(Context&, std::shared_ptr<CaptureState> capture) {
  capture->cancel->store(true);
  return Json(nullptr);
}

Outcome capture_screen(Context& ctx, std::string window, std::shared_ptr<AppState> state,
                       std::shared_ptr<CaptureState> capture, std::shared_ptr<WindowHost> host,
                       lv_capture::CaptureMode mode, bool hide_window) {
  auto guard = CaptureGuard::take(*capture);
  if (!guard) return std::unexpected(busy());
  // Cleared only once the guard is held. Done earlier, a second call that ends as busy would wipe
  // out a cancel meant for the running capture.
  capture->cancel->store(false);
  const std::shared_ptr<std::atomic<bool>> cancel = capture->cancel;
  if (hide_window) {
    ask_window(ctx, host, window, {WindowRequest::hide});
    std::this_thread::sleep_for(kHideTime);
  }
  auto shot = lv_capture::capture(mode, *cancel, capture->tool);
  // Comes before the result is looked at, so the window returns after a failed or dismissed shot
  // as well.
  if (hide_window) ask_window(ctx, host, window, {WindowRequest::show, WindowRequest::unminimize, WindowRequest::focus});
  if (!shot) return std::unexpected(capture_error(shot.error()));
  if (!*shot) return Json(nullptr);
  return register_picture(*state, raster_of(std::move((*shot)->picture)), "Screenshot");
}

// The screen under the pointer, cut to the calling window when the window lies on the monitor that
// was shot; the whole shot otherwise.
Outcome capture_app_window(Context& ctx, std::string window, std::shared_ptr<AppState> state,
                           std::shared_ptr<CaptureState> capture, std::shared_ptr<WindowHost> host) {
  auto guard = CaptureGuard::take(*capture);
  if (!guard) return std::unexpected(busy());
  capture->cancel->store(false);
  const std::shared_ptr<std::atomic<bool>> cancel = capture->cancel;
  // Read just before the shot, with the window left in view because it is the subject of the
  // picture.
  const std::optional<capture::ScreenRect> window_on_screen = window_rect(ctx, host, window);
  auto shot = lv_capture::capture(lv_capture::CaptureMode::screen, *cancel, capture->tool);
  if (!shot) return std::unexpected(capture_error(shot.error()));
  if (!*shot) return Json(nullptr);
  // Moves out only the pixels; the shot's `display` is still read below.
  lv_capture::Picture picture = std::move((*shot)->picture);
  // Measured against the monitor the helper shot, which need not be the one holding the window.
  if (const auto& shot_monitor = (*shot)->display; shot_monitor && window_on_screen) {
    // The position stays signed because a monitor can lie left of or above the desktop's origin.
    const capture::ScreenRect monitor{std::int32_t(shot_monitor->x), std::int32_t(shot_monitor->y),
                                      std::uint32_t(shot_monitor->width), std::uint32_t(shot_monitor->height)};
    if (auto crop = capture::window_crop(picture.width, picture.height, monitor, *window_on_screen)) {
      picture = cropped(picture, *crop);
    }
  }
  return register_picture(*state, raster_of(std::move(picture)), "Bug report");
}

Outcome paste_image(Context&, std::shared_ptr<AppState> state, std::shared_ptr<clipboard::Clipboard> board) {
  auto picture = clipboard_raster(*board);
  if (!picture) return std::unexpected(std::move(picture.error()));
  if (!*picture) return Json(nullptr);
  return register_picture(*state, std::move(**picture), "Pasted image");
}

// Unlike `paste_image`, this stores nothing: the picture is encoded as PNG and goes back in the
// answer.
Outcome clipboard_image_layer(Context&, std::shared_ptr<clipboard::Clipboard> board) {
  auto picture = clipboard_raster(*board);
  if (!picture) return std::unexpected(std::move(picture.error()));
  if (!*picture) return Json(nullptr);
  auto layer = documents::png_layer(**picture);
  if (!layer) return std::unexpected(std::move(layer.error()));
  return documents::to_json(*layer);
}

// X11 has no permission for moving other applications' windows: there is nothing to ask for.
Outcome request_resize_access(Context&) { return Json(nullptr); }

// Every offered window can be asked to change size through the window manager, so all with a title
// to show are listed.
Outcome sizable_windows(Context& ctx, std::string window, std::shared_ptr<CaptureState> capture,
                        std::shared_ptr<WindowHost> host) {
  const std::vector<capture::OwnWindow> own = capture::own_document_windows(ctx, host, window);
  const capture::WindowSystem system = capture->window_system();
  Json list = Json::array();
  // The caller's own document windows are passed along by id, and the offered list is then
  // narrowed to the windows that can be listed for sizing.
  for (const capture::SizableWindow& w : capture::sizable_windows(capture::offered_windows(*system.windows, ids_of(own)))) {
    list.push_back(Json{{"id", w.id}, {"title", w.title}});
  }
  return list;
}

Outcome capture_window_at_size(Context& ctx, std::string window, std::shared_ptr<AppState> state,
                               std::shared_ptr<CaptureState> capture, std::shared_ptr<WindowHost> host,
                               std::uint64_t id, std::uint32_t width, std::uint32_t height, bool restore,
                               bool hide_window) {
  // A size that can never be taken is refused before the window blinks out of sight.
  if (auto sides = lv_capture::check_sized_side(width, height); !sides) {
    return std::unexpected(CmdError::invalid(std::move(sides.error().detail)));
  }
  auto guard = CaptureGuard::take(*capture);
  if (!guard) return std::unexpected(busy());
  const capture::WindowSystem system = capture->window_system();
  // The job may capture locals by reference because its result is awaited here. That result is
  // nested: the outer error means the job itself failed, the inner one that no window matched.
  auto target = ctx.await_job([&]() -> std::expected<SizedTarget, CmdError> {
    const std::vector<capture::OwnWindow> own = capture::own_document_windows(ctx, host, window);
    for (const lv_capture::WindowInfo& offered : capture::offered_windows(*system.windows, ids_of(own))) {
      // The id is looked up in a freshly read list, since the window may have closed after
      // `sizable_windows` named it.
      if (offered.id == id) return SizedTarget{offered, capture::own_label(own, offered)};
    }
    return std::unexpected(CmdError{ErrorCode::not_found, "the window is no longer on screen"});
  });
  if (!target) return std::unexpected(std::move(target.error()));
  if (!*target) return std::unexpected(std::move(target->error()));
  // Refers into `target`, which therefore has to stay alive and unmoved until the second job is
  // done.
  const SizedTarget& chosen = **target;
  // Own windows are resized through `OwnResizer`, so only other programs' windows depend on this
  // permission. Checked before the caller is hidden, so a refusal does not make it flicker.
  if (!chosen.own_label && !system.resizing_allowed) {
    return std::unexpected(capture_error({lv_capture::CaptureError::Kind::resize_denied, {}}));
  }
  if (hide_window) ask_window(ctx, host, window, {WindowRequest::hide});
  auto shot = ctx.await_job([&] {
    if (hide_window) std::this_thread::sleep_for(kHideTime);
    // Declared outside the `if` because `resizer` may refer to it until `capture_with` returns.
    std::optional<capture::OwnResizer> own_resizer;
    if (chosen.own_label) own_resizer.emplace(ctx, host, *chosen.own_label);
    lv_capture::Resizer& resizer = own_resizer ? static_cast<lv_capture::Resizer&>(*own_resizer) : *system.resizer;
    lv_capture::HelperWindowShooter shooter(capture->tool.program, *system.windows);
    return lv_capture::capture_with({{*system.windows, *capture->timer}, shooter, resizer}, chosen.window, width,
                                    height, restore);
  });
  // Runs before both error checks, so a failed job or shot still brings the caller's window back.
  if (hide_window) ask_window(ctx, host, window, {WindowRequest::show, WindowRequest::unminimize, WindowRequest::focus});
  if (!shot) return std::unexpected(std::move(shot.error()));
  if (!*shot) return std::unexpected(capture_error(shot->error()));
  const bool exact = (*shot)->exact;
  auto summary = register_picture(*state, raster_of(std::move((*shot)->image)), "Screenshot");
  if (!summary) return std::unexpected(std::move(summary.error()));
  // `std::get` throws unless the answer holds `Json`, so this relies on `register_picture`
  // succeeding with nothing else.
  return Json{{"summary", std::get<Json>(*summary)}, {"exact", exact}};
}

}  // namespace lv_app_lib::commands
