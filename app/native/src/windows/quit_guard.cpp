/*
 * Decides whether an exit request must wait, and if so puts the question to the focused document
 * window's page.
 */
#include "windows/quit_guard.hpp"

#include <nlohmann/json.hpp>

#include "lv_base/json_write.hpp"
#include "windows/document_windows.hpp"

namespace lv_app_lib::windows {

bool hold_exit(WindowHost& host, WindowsState& state) {
  const std::uint32_t unsaved = state.unsaved();
  if (unsaved == 0 || state.quit_confirmed()) return false;
  auto label = focused_window(host, state);
  // Unsaved work holds the exit even when there is no document window to ask.
  if (!label) return true;
  lv_base::json::Json payload = lv_base::json::Json::object();
  payload["unsaved"] = unsaved;
  (void)host.emit(*label, "quit-requested", lv_base::json::to_compact_text(payload));
  reveal(host, *label);
  return true;
}

}  // namespace lv_app_lib::windows
