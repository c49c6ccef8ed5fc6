/*
 * Carries out each window request by passing it to the shell, with the window found by its label
 * at every call. No window handle is kept between calls, so a window closed elsewhere leaves
 * nothing stale here.
 */
#include "record/shell_record_host.hpp"

#include "lv_shell/shell.hpp"

namespace lv_app_lib::record {

std::expected<void, ShellError> ShellRecordHost::open_floating(const std::string& label, const std::string& title,
                                                               const std::vector<std::string>& root_classes) {
  // Only success or the shell's error goes back; the new window is reached by its label from then
  // on.
  auto window = shell_.create_window(lv_shell::floating_window_config(label, title, root_classes));
  if (!window) return std::unexpected(window.error());
  return {};
}

void ShellRecordHost::close(const std::string& label) {
  // A label without a window is passed over, which lets callers close before opening and close
  // twice.
  if (auto window = shell_.window(label)) window->close();
}

std::expected<void, ShellError> ShellRecordHost::set_ignores_cursor(const std::string& label, bool ignore) {
  return lv_shell::Window(shell_, label).set_ignores_cursor(ignore);
}

std::expected<void, ShellError> ShellRecordHost::set_focusable(const std::string& label, bool focusable) {
  return lv_shell::Window(shell_, label).set_focusable(focusable);
}

std::expected<void, ShellError> ShellRecordHost::raise(const std::string& label) {
  return lv_shell::Window(shell_, label).raise();
}

std::expected<void, ShellError> ShellRecordHost::keep_over(const std::string& label,
                                                           const std::optional<std::string>& base) {
  return lv_shell::Window(shell_, label).keep_over(base);
}

}  // namespace lv_app_lib::record
