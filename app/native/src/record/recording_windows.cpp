/*
 * Builds, places, stacks and closes the windows of a take, reaching each one by its label through
 * the two hosts passed in. A window is built first, then placed and shown, and a failed build is
 * the one error handed up. Areas come in physical pixels and are turned into logical ones before a
 * window is placed. open_studio stores the studio's record before it builds its layers and stacks
 * them once they exist; switch_drawing reads that record later, and close_take_windows takes down
 * what is still open.
 */
#include "record/recording_windows.hpp"

#include <fmt/format.h>

#include "lv_record/studio_geometry.hpp"
#include "shortcuts/shortcuts.hpp"

namespace lv_app_lib::record {
namespace {

using lv_record::usable_scale;

// "rec-dim" goes to the pickers' overlays only; the bar and the studio's windows do without it.
const std::vector<std::string> overlay_classes{"rec-window", "rec-dim"};
const std::vector<std::string> studio_classes{"rec-window"};

// Position, size, then show: the window appears where it belongs.
void place_and_show(windows::WindowHost& windows, const std::string& label, double x, double y, double w, double h) {
  (void)windows.set_position(label, x, y);
  (void)windows.set_size(label, w, h);
  (void)windows.request(label, windows::WindowRequest::show);
}

// The window host is given logical pixels: with a usable scale of 2, an area at 1920, 0 of 2560 by
// 1440 is placed at 960, 0 and sized 1280 by 720.
void place_over(windows::WindowHost& windows, const std::string& label, const PhysRect& area) {
  const double k = usable_scale(area.scale);
  place_and_show(windows, label, area.x / k, area.y / k, area.w / k, area.h / k);
}

}  // namespace

CmdError window_not_opened(const ShellError& error) {
  return {ErrorCode::io, fmt::format("could not open a window: {}", error.message)};
}

PhysRect phys_rect(const lv_shell::Monitor& monitor) {
  return {double(monitor.frame.position.x), double(monitor.frame.position.y), double(monitor.frame.size.width),
          double(monitor.frame.size.height), monitor.scale_factor};
}

std::expected<void, CmdError> open_overlays(Hosts hosts, std::string_view prefix, const std::string& title,
                                            const std::vector<lv_shell::Monitor>& monitors) {
  // Labels are reused from pick to pick, so old overlays must go first: after a change from three
  // monitors to two, the overlay numbered 2 would otherwise stay.
  close_overlays(hosts, prefix);
  for (std::size_t index = 0; index < monitors.size(); ++index) {
    // The number is the monitor's place in `monitors`. OverlayEvents in take.cpp builds the same
    // label to reach one overlay, so both must keep this form.
    const std::string label = fmt::format("{}{}", prefix, index);
    // Leaving here keeps the earlier overlays open; pick in take.cpp closes them by prefix on this
    // path too.
    if (auto built = hosts.record.open_floating(label, title, overlay_classes); !built)
      return std::unexpected(window_not_opened(built.error()));
    place_over(hosts.windows, label, phys_rect(monitors[index]));
  }
  return {};
}

void hide_overlays(windows::WindowHost& windows, std::string_view prefix) {
  for (const std::string& label : windows.labels())
    if (label.starts_with(prefix)) (void)windows.request(label, windows::WindowRequest::hide);
}

void close_overlays(Hosts hosts, std::string_view prefix) {
  for (const std::string& label : hosts.windows.labels())
    if (label.starts_with(prefix)) hosts.record.close(label);
}

std::expected<void, CmdError> open_bar(Hosts hosts, const PhysRect& monitor, const std::optional<PhysRect>& target) {
  hosts.record.close("rec-bar");
  // bar_position answers in logical pixels, so nothing is divided by the scale here, unlike in
  // place_over.
  const lv_record::LogicalPoint at = lv_record::bar_position(monitor, target);
  if (auto built = hosts.record.open_floating("rec-bar", "Recording", studio_classes); !built)
    return std::unexpected(window_not_opened(built.error()));
  (void)hosts.record.set_focusable("rec-bar", true);
  (void)hosts.windows.set_size("rec-bar", lv_record::bar_width, lv_record::bar_height);
  (void)hosts.windows.set_position("rec-bar", at.x, at.y);
  (void)hosts.windows.request("rec-bar", windows::WindowRequest::show);
  return {};
}

std::expected<void, CmdError> studio_window(Hosts hosts, const std::string& label, const std::string& title,
                                            const PhysRect& area) {
  hosts.record.close(label);
  if (auto built = hosts.record.open_floating(label, title, studio_classes); !built)
    return std::unexpected(window_not_opened(built.error()));
  place_over(hosts.windows, label, area);
  return {};
}

std::expected<void, CmdError> open_camera(Hosts hosts, const PhysRect& area) {
  return studio_window(hosts, "rec-camera", "Camera", lv_record::camera_bubble(area));
}

// A window manager that raises the window clicked (openbox) would put the drawing layer over the selection
// frames and the bar at its first stroke: each window is kept over the one beneath it. The lowest lets go
// first, so no window is ever asked to stay over one that stays over it.
void order_studio(Hosts hosts, bool camera_full) {
  // Label of the last window stacked; empty for the lowest one, which is thereby released from any
  // base it had.
  std::optional<std::string> beneath;
  for (std::string_view label : lv_record::studio_order(camera_full)) {
    std::string name(label);
    // A missing window is skipped without touching `beneath`, so with no camera the next window is
    // kept over the one below the gap.
    if (!hosts.windows.exists(name)) continue;
    (void)hosts.record.keep_over(name, beneath);
    (void)hosts.record.raise(name);
    beneath = std::move(name);
  }
}

std::expected<void, CmdError> open_studio(Hosts hosts, lv_record::RecordState& take, const PhysRect& area,
                                          const RecordOptions& options, const StudioCapabilities& can,
                                          shortcuts::Shortcuts* shortcuts) {
  const double k = usable_scale(area.scale);
  lv_record::StudioInfo info;
  // The studio's windows get the area in logical pixels, while the record stored below also keeps
  // the physical one.
  info.area = {area.x / k, area.y / k, area.w / k, area.h / k};
  info.scale = area.scale;
  info.audio = options.audio;
  info.can_audio = can.audio;
  info.mic_device = options.mic_device;
  info.system_audio = options.system_audio;
  info.can_system_audio = can.system_audio;
  info.can_hide_pointer = can.hide_pointer;
  // Where the pointer cannot be hidden, the choice falls back to the normal pointer whatever the
  // options say.
  info.pointer = can.hide_pointer ? options.pointer : lv_record::Pointer::normal;
  // The record is stored before any window opens, so it is already there when the first one asks
  // for it.
  take.studio.set(lv_record::Studio{info, area, false});

  // A failed build returns at once, with no stacking and no shortcut. The record and the windows
  // already built stay until the take ends and close_take_windows runs.
  if (auto drawing = studio_window(hosts, "rec-draw", "Drawing", area); !drawing) return drawing;
  (void)hosts.record.set_ignores_cursor("rec-draw", true);
  if (auto frame = studio_window(hosts, "rec-ui", "Selection", area); !frame) return frame;
  (void)hosts.record.set_ignores_cursor("rec-ui", true);
  if (options.camera) {
    if (auto camera = open_camera(hosts, area); !camera) return camera;
    // The camera is marked as on only once its window exists. The record is optional, so it is
    // checked again inside the change.
    take.studio.change([](std::optional<lv_record::Studio>& studio) {
      if (studio) studio->info.camera = true;
    });
  }
  // Stacking waits until all the layers are built, since order_studio passes over labels that do
  // not exist yet.
  order_studio(hosts, false);
  if (shortcuts) shortcuts->set_studio_shortcut(true);
  return {};
}

void switch_drawing(Hosts hosts, lv_record::RecordState& take, bool on) {
  const std::string label = "rec-draw";
  if (!hosts.windows.exists(label)) return;
  // The layer is made focusable before it is asked to take the focus; switching off undoes the two
  // settings in reverse.
  if (on) {
    (void)hosts.record.set_focusable(label, true);
    (void)hosts.record.set_ignores_cursor(label, false);
    (void)hosts.windows.request(label, windows::WindowRequest::focus);
    // Taking the focus can bring the layer to the front, so the whole stack is put back in order.
    // Without a stored record the camera counts as not full.
    const auto studio = take.studio.get();
    order_studio(hosts, studio && studio->camera_full);
  } else {
    (void)hosts.record.set_ignores_cursor(label, true);
    (void)hosts.record.set_focusable(label, false);
  }
}

// Can be called at any stage of a take, even before a window was opened: overlays are found by
// prefix, and the other labels are fixed.
void close_take_windows(Hosts hosts, shortcuts::Shortcuts* shortcuts) {
  close_overlays(hosts, lv_record::region_prefix);
  close_overlays(hosts, lv_record::screen_prefix);
  hosts.record.close("rec-bar");
  // The shortcut goes off before the drawing layer it works on is closed.
  if (shortcuts) shortcuts->set_studio_shortcut(false);
  for (const char* label : {"rec-ui", "rec-camera", "rec-draw"}) hosts.record.close(label);
}

}  // namespace lv_app_lib::record
