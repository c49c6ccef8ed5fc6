/*
 * Routes file paths to document windows, and opens such a window when there is none to take them.
 * Paths pass through the queue in the shared window state or go straight to a page as an event,
 * depending on whether that page is ready. Both the open request and a second launch rely on the
 * same choice of focused window.
 */
#include "windows/document_windows.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "lv_base/json_write.hpp"

namespace lv_app_lib::windows {
namespace {

std::string open_paths_payload(const std::vector<std::string>& paths) {
  lv_base::json::Json payload = lv_base::json::Json::object();
  payload["paths"] = paths;
  return lv_base::json::to_compact_text(payload);
}

bool is_document_window(const std::string& label) { return !is_recording_window(label); }

}  // namespace

std::expected<std::string, CmdError> open_window(WindowHost& host, WindowsState& state,
                                                 const std::vector<std::string>& paths) {
  std::string label;
  // Skips numbers whose label is already taken by an existing window.
  do {
    label = fmt::format("w{}", state.next_window_number());
  } while (host.exists(label));
  // Queued first, so that the new page finds them whenever it asks.
  state.queue(label, paths);
  // On failure the queued paths are taken back, so none stay behind under a label without a
  // window, and they are named in the log.
  if (auto opened = host.open_document_window(label); !opened) {
    std::vector<std::string> lost = state.take(label);
    if (!lost.empty()) {
      spdlog::warn("could not open window {} for {} path(s), they are not opened: {}", label, lost.size(),
                   fmt::join(lost, ", "));
    }
    return std::unexpected(CmdError{ErrorCode::io, fmt::format("could not open a window: {}", opened.error().message)});
  }
  return label;
}

std::optional<std::string> focused_window(WindowHost& host, const WindowsState& state) {
  const std::vector<std::string> labels = host.labels();
  for (const std::string& label : labels) {
    if (!is_document_window(label)) continue;
    // A window whose focus cannot be read counts as not focused, and the search goes on.
    auto focused = host.is_focused(label);
    if (focused && *focused) return label;
  }
  // The remembered window may have closed since, so it has to exist still.
  if (auto last = state.last_focused(); last && host.exists(*last)) return last;
  if (host.exists(std::string(main_window))) return std::string(main_window);
  for (const std::string& label : labels) {
    if (is_document_window(label)) return label;
  }
  return std::nullopt;
}

void open_paths_in_focused(WindowHost& host, WindowsState& state, const std::vector<std::string>& paths) {
  auto label = focused_window(host, state);
  if (!label) {
    // Still starting: the main window's page will take them when it gets ready.
    if (!state.ui_seen()) {
      state.queue(std::string(main_window), paths);
      return;
    }
    (void)open_window(host, state, paths);  // a failure has logged the paths it could not open
    return;
  }
  // Paths are either sent now or left in the queue, never both; the window comes forward in either
  // case.
  if (state.ready_else_queue(*label, paths)) (void)host.emit(*label, "open-paths", open_paths_payload(paths));
  reveal(host, *label);
}

void reveal(WindowHost& host, const std::string& label) {
  // Each request is made even if the one before failed.
  for (WindowRequest request : {WindowRequest::unminimize, WindowRequest::show, WindowRequest::focus}) {
    (void)host.request(label, request);
  }
}

void open_second_launch(WindowHost& host, WindowsState& state, const std::vector<std::string>& paths) {
  if (!paths.empty()) {
    open_paths_in_focused(host, state, paths);
    return;
  }
  // Without paths and without a document window nothing happens: no window is opened.
  if (auto label = focused_window(host, state)) reveal(host, *label);
}

}  // namespace lv_app_lib::windows
