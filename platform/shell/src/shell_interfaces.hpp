#pragma once
// The shell interfaces that the shell answers itself (application facts, events, the window's
// title), written against a small host so that they run in tests without a display. Permission was
// checked before these run. UI thread only.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "event_routes.hpp"
#include "lv_shell/call.hpp"
#include "lv_shell/scheme.hpp"

namespace lv_shell::detail {

class ShellHost {
 public:
  virtual ~ShellHost() = default;
  virtual EventRoutes& event_routes() = 0;
  // Hands `envelope` to the shim of the page in window `label`.
  virtual void deliver_event(const std::string& label, const std::string& envelope) = 0;
  virtual std::optional<std::string> window_title(std::string_view label) = 0;
  virtual void set_window_title(std::string_view label, const std::string& title) = 0;
};

// Delivers an event to every window that listens for it (`target` nullopt: addressed to all).
std::expected<void, ShellError> send_event(ShellHost& host, std::string_view event,
                                           std::optional<std::string_view> target,
                                           std::string_view payload_json);

SchemeReply answer_shell_interface(ShellHost& host, std::string_view caller_label, std::string_view interface,
                                   const Payload& payload);

}  // namespace lv_shell::detail
