#pragma once
// The windows of a take: the pickers' overlays (one per monitor), the recording bar, and the studio's
// drawing layer, selection frame and camera bubble laid over the recorded area, with their stacking.
// UI thread only; every window request that fails is let go, only a window that cannot be built is
// an error.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lv_app_lib/cmd_error.hpp"
#include "lv_record/pick.hpp"
#include "lv_record/take_state.hpp"
#include "lv_shell/monitor.hpp"
#include "record/record_host.hpp"
#include "record/record_json.hpp"
#include "windows/window_host.hpp"

namespace lv_app_lib::shortcuts {
class Shortcuts;
}

namespace lv_app_lib::record {

using lv_record::PhysRect;

struct Hosts {
  windows::WindowHost& windows;
  RecordHost& record;
};

// The capabilities the studio offers, read when it opens.
struct StudioCapabilities {
  bool audio = false;
  bool system_audio = false;
  bool hide_pointer = false;
};

// Code "io", "could not open a window: {shell's text}".
CmdError window_not_opened(const ShellError& error);

PhysRect phys_rect(const lv_shell::Monitor& monitor);

// One overlay per monitor, "{prefix}{index}", over each whole monitor; those of the prefix left from
// before go first. The first that cannot be built ends the opening; those built stay.
std::expected<void, CmdError> open_overlays(Hosts hosts, std::string_view prefix, const std::string& title,
                                            const std::vector<lv_shell::Monitor>& monitors);
void hide_overlays(windows::WindowHost& windows, std::string_view prefix);
void close_overlays(Hosts hosts, std::string_view prefix);

// "rec-bar" on `monitor`, near `target` (the whole monitor when none).
std::expected<void, CmdError> open_bar(Hosts hosts, const PhysRect& monitor, const std::optional<PhysRect>& target);

// A studio window over `area`, replacing one of that label.
std::expected<void, CmdError> studio_window(Hosts hosts, const std::string& label, const std::string& title,
                                            const PhysRect& area);
// The camera bubble in the bottom-left corner of `area`.
std::expected<void, CmdError> open_camera(Hosts hosts, const PhysRect& area);

// The studio's windows that exist, bottom to top, the bar last.
void order_studio(Hosts hosts, bool camera_full);

// Stores the studio's record, opens the drawing layer, the selection frame and (when the options ask)
// the camera, stacks them and switches the live-drawing shortcut on. The first window that cannot be
// built ends it.
std::expected<void, CmdError> open_studio(Hosts hosts, lv_record::RecordState& take, const PhysRect& area,
                                          const RecordOptions& options, const StudioCapabilities& can,
                                          shortcuts::Shortcuts* shortcuts);

// The drawing layer takes the pointer and the keyboard (on) or lets both go to what lies below (off).
void switch_drawing(Hosts hosts, lv_record::RecordState& take, bool on);

// Every window of the take, overlays included, and the live-drawing shortcut.
void close_take_windows(Hosts hosts, shortcuts::Shortcuts* shortcuts);

}  // namespace lv_app_lib::record
