#pragma once
// The program's own document windows as the window list names them, and the resizer that changes one
// of them through the shell rather than the window manager: the shell knows their logical size and
// full-screen state first-hand. Called from blocking jobs, never from the UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lv_capture/resizer.hpp"
#include "windows/window_host.hpp"

namespace lv_app_lib::commands {
class Context;
}

namespace lv_app_lib::capture {

struct OwnWindow {
  std::string label;
  std::uint64_t id = 0;  // its native window number
};

// The caller's other document windows that have a native window number, asked of the UI thread once.
std::vector<OwnWindow> own_document_windows(commands::Context& ctx, const std::shared_ptr<windows::WindowHost>& host,
                                            const std::string& caller);

// The label of the document window that `window` is, when it is one of `own` and belongs to this
// process; none for another application's window.
std::optional<std::string> own_label(const std::vector<OwnWindow>& own, const lv_capture::WindowInfo& window);

class OwnResizer final : public lv_capture::Resizer {
 public:
  OwnResizer(commands::Context& ctx, std::shared_ptr<windows::WindowHost> host, std::string label)
      : ctx_(ctx), host_(std::move(host)), label_(std::move(label)) {}

  // The window argument is not consulted: the held window is the target.
  std::expected<void, lv_capture::CaptureError> set_size(const lv_capture::WindowInfo&, double width,
                                                         double height) override;
  bool full_screen(const lv_capture::WindowInfo&) override;
  std::expected<void, lv_capture::CaptureError> set_full_screen(const lv_capture::WindowInfo&, bool on) override;
  std::expected<void, lv_capture::CaptureError> set_position(const lv_capture::WindowInfo&, double x,
                                                             double y) override;

 private:
  commands::Context& ctx_;
  std::shared_ptr<windows::WindowHost> host_;
  std::string label_;
};

}  // namespace lv_app_lib::capture
