/*
 * Filters a click by its id's prefix, then sends it to the window that has the focus at that
 * moment.
 */
#include "menu/routing.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "lv_base/json_write.hpp"
#include "windows/document_windows.hpp"

namespace lv_app_lib::menu {

bool is_command_id(std::string_view id) {
  static constexpr std::array<std::string_view, 13> prefixes{
      "app.",   "file.",  "recent.", "edit.",    "arrange.", "view.",  "panel.",
      "image.", "capture.", "record.", "window.", "help.",    "share.",
  };
  for (std::string_view prefix : prefixes) {
    // The point guards against longer words: "file.open" passes, "filename" does not.
    if (id.starts_with(prefix)) return true;
  }
  return false;
}

void route_menu_click(windows::WindowHost& host, const windows::WindowsState& windows, std::string_view id) {
  // Tested first, so a foreign id costs no window lookup.
  if (!is_command_id(id)) return;
  auto label = windows::focused_window(host, windows);
  if (!label) return;
  lv_base::json::Json payload = lv_base::json::Json::object();
  payload["id"] = std::string(id);
  (void)host.emit(*label, "menu-command", lv_base::json::to_compact_text(payload));
}

}  // namespace lv_app_lib::menu
