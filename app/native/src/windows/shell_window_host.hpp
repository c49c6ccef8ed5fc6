/*
 * Declares the window host that works on a live shell, so the window logic can be written against
 * the abstract host alone. The object holds nothing but a reference to the shell; windows are
 * named by label in each call. Failures come back as values, and the caller decides whether to
 * report or ignore them.
 */
#pragma once
// The window host over the running shell.

#include "windows/window_host.hpp"

namespace lv_shell {
// A forward declaration is enough, as only a reference is held here; the source file includes the
// full type.
class Shell;
}

namespace lv_app_lib::windows {

class ShellWindowHost final : public WindowHost {
 public:
  explicit ShellWindowHost(lv_shell::Shell& shell) : shell_(shell) {}

  std::vector<std::string> labels() const override;
  bool exists(const std::string& label) const override;
  std::expected<void, ShellError> open_document_window(const std::string& label) override;
  std::expected<bool, ShellError> is_focused(const std::string& label) override;
  std::expected<bool, ShellError> is_full_screen(const std::string& label) override;
  std::expected<bool, ShellError> is_visible(const std::string& label) override;
  std::expected<bool, ShellError> is_minimized(const std::string& label) override;
  std::expected<double, ShellError> scale_factor(const std::string& label) override;
  std::expected<PixelPoint, ShellError> outer_position(const std::string& label) override;
  std::expected<PixelSize, ShellError> outer_size(const std::string& label) override;
  std::expected<PixelSize, ShellError> inner_size(const std::string& label) override;
  std::expected<PixelPoint, ShellError> inner_position(const std::string& label) override;
  // Success can still hold an empty optional, so there are two levels to check.
  std::expected<std::optional<Monitor>, ShellError> current_monitor(const std::string& label) override;
  std::vector<Monitor> monitors() override;
  // None also stands for a failed query.
  std::optional<std::uint64_t> native_id(const std::string& label) override;
  std::expected<void, ShellError> request(const std::string& label, WindowRequest request) override;
  std::expected<void, ShellError> set_position(const std::string& label, double x, double y) override;
  std::expected<void, ShellError> set_size(const std::string& label, double width, double height) override;
  std::expected<void, ShellError> set_full_screen(const std::string& label, bool full_screen) override;
  std::expected<void, ShellError> set_faded(const std::string& label, bool faded) override;
  std::expected<void, ShellError> emit(const std::string& label, std::string_view event,
                                       std::string_view payload_json) override;
  void request_exit() override;
  void after(std::chrono::milliseconds delay, std::function<void()> task) override;

 private:
  // Not owned: the shell must outlive this host, including the shared copies of the host that
  // pending timers keep alive.
  lv_shell::Shell& shell_;
};

}  // namespace lv_app_lib::windows
