/*
 * Keeps a table of listeners by window label and listener id, and uses it to decide which pages an
 * event must reach. Pages add and remove entries through listen and unlisten, and forget_window
 * drops a window's entries in one go. The envelope is built separately from the routing, so one
 * text can serve every recipient.
 */
#include "event_routes.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "lv_base/json_read.hpp"
#include "lv_base/json_write.hpp"

namespace lv_shell::detail {

void EventRoutes::listen(const std::string& label, std::uint64_t id, std::string event, bool everywhere) {
  // An id is unique only within its window; listening again under the same id replaces the earlier
  // entry.
  windows_[label][id] = Listener{std::move(event), everywhere};
}

void EventRoutes::unlisten(const std::string& label, std::uint64_t id) {
  auto window = windows_.find(label);
  if (window == windows_.end()) return;
  window->second.erase(id);
  // Dropping the emptied window keeps the table to windows that still have listeners.
  if (window->second.empty()) windows_.erase(window);
}

void EventRoutes::forget_window(const std::string& label) { windows_.erase(label); }

// A label appears once however many of its listeners match. For an event addressed to "main", a
// listener in "rec-bar" counts only if it listens everywhere; with no target, every window counts
// as addressed.
std::vector<std::string> EventRoutes::recipients(std::string_view event,
                                                 std::optional<std::string_view> target) const {
  std::vector<std::string> labels;
  for (const auto& [label, listeners] : windows_) {
    const bool addressed = !target || *target == label;
    const bool receives = std::any_of(listeners.begin(), listeners.end(), [&](const auto& entry) {
      const Listener& listener = entry.second;
      return listener.event == event && (listener.everywhere || addressed);
    });
    if (receives) labels.push_back(label);
  }
  return labels;
}

bool EventRoutes::listens_here(std::string_view label, std::string_view event) const {
  auto window = windows_.find(label);
  if (window == windows_.end()) return false;
  return std::any_of(window->second.begin(), window->second.end(), [&](const auto& entry) {
    return entry.second.event == event && !entry.second.everywhere;
  });
}

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

std::expected<std::string, ShellError> event_envelope(std::string_view event,
                                                      std::optional<std::string_view> target,
                                                      std::string_view payload_json) {
  // Parsing first means the payload is nested in the envelope as a JSON value, not as a quoted
  // string, and bad text is refused before it reaches a page.
  auto payload = lv_base::json::parse_strict(payload_json);
  if (!payload) return std::unexpected(ShellError{"event payload is not JSON: " + payload.error().message});
  lv_base::json::Json envelope = lv_base::json::Json::object();
  envelope["event"] = std::string(event);
  envelope["target"] = target ? lv_base::json::Json(std::string(*target)) : lv_base::json::Json(nullptr);
  envelope["payload"] = std::move(*payload);
  return lv_base::json::to_compact_text(envelope);
}

}  // namespace lv_shell::detail
