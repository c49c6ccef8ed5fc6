/*
 * Carries out the window host's operations by forwarding them to the running shell. Operations on
 * one window build a short-lived window object from the shell and the label, so no window handle
 * is kept between calls and the label is the only key. Most shell errors are passed on unchanged
 * for the caller to judge.
 */
#include "windows/shell_window_host.hpp"

#include "lv_shell/shell.hpp"

namespace lv_app_lib::windows {

std::vector<std::string> ShellWindowHost::labels() const { return shell_.window_labels(); }

bool ShellWindowHost::exists(const std::string& label) const { return shell_.window(label).has_value(); }

// The settings are chosen by label. The created window object is dropped and only its error
// matters here; later calls reach the window by its label.
std::expected<void, ShellError> ShellWindowHost::open_document_window(const std::string& label) {
  auto window = shell_.create_window(lv_shell::window_config(label));
  if (!window) return std::unexpected(window.error());
  return {};
}

std::expected<bool, ShellError> ShellWindowHost::is_focused(const std::string& label) {
  return lv_shell::Window(shell_, label).is_focused();
}

std::expected<bool, ShellError> ShellWindowHost::is_full_screen(const std::string& label) {
  return lv_shell::Window(shell_, label).is_full_screen();
}

std::expected<bool, ShellError> ShellWindowHost::is_visible(const std::string& label) {
  return lv_shell::Window(shell_, label).is_visible();
}

std::expected<bool, ShellError> ShellWindowHost::is_minimized(const std::string& label) {
  return lv_shell::Window(shell_, label).is_minimized();
}

// Callers divide pixel positions and sizes by this to get logical points.
std::expected<double, ShellError> ShellWindowHost::scale_factor(const std::string& label) {
  return lv_shell::Window(shell_, label).scale_factor();
}

std::expected<PixelPoint, ShellError> ShellWindowHost::outer_position(const std::string& label) {
  return lv_shell::Window(shell_, label).outer_position();
}

std::expected<PixelSize, ShellError> ShellWindowHost::outer_size(const std::string& label) {
  return lv_shell::Window(shell_, label).outer_size();
}

// The counterpart of set_size: callers read this size, divide it by the scale factor and hand the
// result back there.
std::expected<PixelSize, ShellError> ShellWindowHost::inner_size(const std::string& label) {
  return lv_shell::Window(shell_, label).inner_size();
}

std::expected<PixelPoint, ShellError> ShellWindowHost::inner_position(const std::string& label) {
  return lv_shell::Window(shell_, label).inner_position();
}

// The shell's error is dropped: callers learn only that there is no id.
std::optional<std::uint64_t> ShellWindowHost::native_id(const std::string& label) {
  auto id = lv_shell::Window(shell_, label).native_id();
  if (!id) return std::nullopt;
  return *id;
}

// Two different misses: an error when the query failed, and a success holding an empty optional
// when no monitor was found. Callers must check both before reading the monitor.
std::expected<std::optional<Monitor>, ShellError> ShellWindowHost::current_monitor(const std::string& label) {
  return lv_shell::Window(shell_, label).current_monitor();
}

std::vector<Monitor> ShellWindowHost::monitors() { return shell_.monitors(); }

std::expected<void, ShellError> ShellWindowHost::request(const std::string& label, WindowRequest request) {
  lv_shell::Window window(shell_, label);
  switch (request) {
    case WindowRequest::unminimize: return window.unminimize();
    case WindowRequest::show: return window.show();
    case WindowRequest::focus: return window.focus();
    case WindowRequest::center: return window.center();
    case WindowRequest::hide: return window.hide();
  }
  // Reached only by a value outside the listed requests, which counts as success with nothing
  // done.
  return {};
}

// Takes logical points, unlike outer_position, which answers pixels: a window read at pixel 300 on
// a scale of 2 is put back with 150.
std::expected<void, ShellError> ShellWindowHost::set_position(const std::string& label, double x, double y) {
  return lv_shell::Window(shell_, label).set_position(x, y);
}

std::expected<void, ShellError> ShellWindowHost::set_size(const std::string& label, double width, double height) {
  return lv_shell::Window(shell_, label).set_size(width, height);
}

std::expected<void, ShellError> ShellWindowHost::set_full_screen(const std::string& label, bool full_screen) {
  return lv_shell::Window(shell_, label).set_full_screen(full_screen);
}

std::expected<void, ShellError> ShellWindowHost::set_faded(const std::string& label, bool faded) {
  return lv_shell::Window(shell_, label).set_faded(faded);
}

// The payload must already be JSON text, such as a compact object or the bare word true; nothing
// is encoded here.
std::expected<void, ShellError> ShellWindowHost::emit(const std::string& label, std::string_view event,
                                                      std::string_view payload_json) {
  return shell_.emit_to(label, event, payload_json);
}

// Asks for an exit with code 0.
void ShellWindowHost::request_exit() { shell_.request_exit(0); }

// The task runs later, so it must own what it uses; the window event timers capture shared
// pointers and a copy of the label for this reason.
void ShellWindowHost::after(std::chrono::milliseconds delay, std::function<void()> task) {
  shell_.after(delay, std::move(task));
}

}  // namespace lv_app_lib::windows
