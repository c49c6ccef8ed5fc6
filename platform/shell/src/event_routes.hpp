#pragma once
// Which windows receive an event. A page listens "here" (events addressed to its window or to every
// window) or "everywhere" (every event of that name, whoever it is addressed to). Pages register
// their listeners with the shell, so an event is evaluated only in pages that listen for it.
// UI thread only.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lv_shell/error.hpp"

namespace lv_shell::detail {

class EventRoutes {
 public:
  void listen(const std::string& label, std::uint64_t id, std::string event, bool everywhere);
  void unlisten(const std::string& label, std::uint64_t id);
  // A window that closed or loaded a new page listens to nothing.
  void forget_window(const std::string& label);

  // The labels that receive `event` addressed to `target` (nullopt: every window), in label order.
  std::vector<std::string> recipients(std::string_view event, std::optional<std::string_view> target) const;
  // True when the page of window `label` listens "here" for `event`.
  bool listens_here(std::string_view label, std::string_view event) const;

 private:
  struct Listener {
    std::string event;
    bool everywhere;
  };
  std::map<std::string, std::map<std::uint64_t, Listener>, std::less<>> windows_;
};

// Letters, digits, '-', '/', ':' and '_'; not empty.
bool is_valid_event_name(std::string_view name);

// The JSON text that the page's shim receives: {"event", "target" (label or null), "payload"}.
// Fails when the payload is not JSON.
std::expected<std::string, ShellError> event_envelope(std::string_view event,
                                                      std::optional<std::string_view> target,
                                                      std::string_view payload_json);

}  // namespace lv_shell::detail
