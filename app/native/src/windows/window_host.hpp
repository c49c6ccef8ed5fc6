#pragma once
// The window subsystem's view of the shell's windows: queries, requests, events to pages, the exit
// request and timers. Over the real shell on the UI thread (shell_window_host.hpp); over a fake in
// tests, so that the subsystem's logic runs without a display. UI thread only, except `emit`.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lv_shell/error.hpp"
#include "lv_shell/monitor.hpp"

namespace lv_app_lib::windows {

using lv_shell::Monitor;
using lv_shell::PixelPoint;
using lv_shell::PixelSize;
using lv_shell::ShellError;

enum class WindowRequest { unminimize, show, focus, center, hide };

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // The windows that hold a web view, in label order.
  virtual std::vector<std::string> labels() const = 0;
  virtual bool exists(const std::string& label) const = 0;
  // A document window with the "main" window's look, loading the front end.
  virtual std::expected<void, ShellError> open_document_window(const std::string& label) = 0;

  virtual std::expected<bool, ShellError> is_focused(const std::string& label) = 0;
  virtual std::expected<bool, ShellError> is_full_screen(const std::string& label) = 0;
  virtual std::expected<bool, ShellError> is_visible(const std::string& label) = 0;
  virtual std::expected<bool, ShellError> is_minimized(const std::string& label) = 0;
  virtual std::expected<double, ShellError> scale_factor(const std::string& label) = 0;
  virtual std::expected<PixelPoint, ShellError> outer_position(const std::string& label) = 0;
  virtual std::expected<PixelSize, ShellError> outer_size(const std::string& label) = 0;
  virtual std::expected<PixelSize, ShellError> inner_size(const std::string& label) = 0;
  virtual std::expected<PixelPoint, ShellError> inner_position(const std::string& label) = 0;
  virtual std::expected<std::optional<Monitor>, ShellError> current_monitor(const std::string& label) = 0;
  virtual std::vector<Monitor> monitors() = 0;
  // The window's number in the X server's window list; none before it is shown.
  virtual std::optional<std::uint64_t> native_id(const std::string& label) = 0;

  virtual std::expected<void, ShellError> request(const std::string& label, WindowRequest request) = 0;
  // Logical points.
  virtual std::expected<void, ShellError> set_position(const std::string& label, double x, double y) = 0;
  virtual std::expected<void, ShellError> set_size(const std::string& label, double width, double height) = 0;
  virtual std::expected<void, ShellError> set_full_screen(const std::string& label, bool full_screen) = 0;
  virtual std::expected<void, ShellError> set_faded(const std::string& label, bool faded) = 0;

  // Any thread. `payload_json` is JSON text.
  virtual std::expected<void, ShellError> emit(const std::string& label, std::string_view event,
                                               std::string_view payload_json) = 0;
  // Asks the program to end; the run-event hook may hold the exit back.
  virtual void request_exit() = 0;
  virtual void after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

}  // namespace lv_app_lib::windows
