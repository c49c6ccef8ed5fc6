#pragma once
// The shell interfaces that the shell answers itself (application facts, events, the window's
// title), written against a small host so that they run in tests without a display. Permission was
// checked before these run. UI thread only.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drag_out.hpp"
#include "event_routes.hpp"
#include "lv_shell/call.hpp"
#include "lv_shell/error.hpp"
#include "lv_shell/file_choice.hpp"
#include "lv_shell/monitor.hpp"
#include "lv_shell/scheme.hpp"
#include "lv_shell/window.hpp"

namespace lv_shell::detail {

// What a page may ask of its own window.
enum class WindowAction { show, unminimize, focus, destroy, enter_full_screen, leave_full_screen, start_move_drag };

struct WindowFacts {
  bool focused = false;
  bool full_screen = false;
  double scale_factor = 1.0;
};

// The event a page listens for to decide on a close itself: the window then stays until the page
// destroys it.
inline constexpr std::string_view close_requested_event = "window:close-requested";

class ShellHost {
 public:
  virtual ~ShellHost() = default;
  virtual EventRoutes& event_routes() = 0;
  // Hands `envelope` to the shim of the page in window `label`.
  virtual void deliver_event(const std::string& label, const std::string& envelope) = 0;
  virtual std::optional<std::string> window_title(std::string_view label) = 0;
  virtual void set_window_title(std::string_view label, const std::string& title) = 0;
  virtual std::expected<void, ShellError> act_on_window(std::string_view label, WindowAction action) = 0;
  virtual std::expected<void, ShellError> start_resize_drag(std::string_view label, ResizeEdge edge) = 0;
  virtual std::expected<WindowFacts, ShellError> window_facts(std::string_view label) = 0;
  virtual std::expected<std::optional<Monitor>, ShellError> current_monitor(std::string_view label) = 0;
  virtual std::vector<Monitor> monitors() = 0;
  // The folder whose subfolders hold the files prepared for dragging out; none while drags are off.
  virtual std::optional<std::filesystem::path> drag_out_root() = 0;
  // Starts dragging `drag` out of window `label`; `ended` runs once, when it is dropped or cancelled.
  virtual std::expected<void, ShellError> start_file_drag(std::string_view label, FileDrag drag,
                                                          std::function<void(DragEnd)> ended) = 0;
  // Where the pointer is on the desktop, in physical pixels.
  virtual std::expected<PixelPoint, ShellError> cursor_position() = 0;
  // The windows that place themselves (the recording bar, the camera bubble): logical points.
  virtual std::expected<void, ShellError> move_window(std::string_view label, double x, double y) = 0;
  virtual std::expected<void, ShellError> size_window(std::string_view label, double width, double height) = 0;
  // Shows a file dialog or a message over window `label`; `done` runs once, when it closes.
  virtual void choose_paths(std::string_view label, const FileChoice& choice, ChosenPaths done) = 0;
  virtual void show_message(std::string_view label, const MessageBox& box, std::function<void()> done) = 0;
};

// A close asked for by the user or by the page: handed to the page when it listens for
// close_requested_event (true), otherwise left to go ahead (false).
bool hand_close_to_page(ShellHost& host, const std::string& label);

// Delivers an event to every window that listens for it (`target` nullopt: addressed to all).
std::expected<void, ShellError> send_event(ShellHost& host, std::string_view event,
                                           std::optional<std::string_view> target,
                                           std::string_view payload_json);

// The shell interfaces that answer at once.
SchemeReply answer_shell_interface(ShellHost& host, std::string_view caller_label, std::string_view interface,
                                   const Payload& payload);

using Finish = std::function<void(SchemeReply)>;

// Every shell interface: `finish` takes the answer exactly once, at once or, for a drag or a dialog,
// when it is over.
void answer_shell_call(ShellHost& host, std::string_view caller_label, std::string_view interface,
                       const Payload& payload, Finish finish);

}  // namespace lv_shell::detail
