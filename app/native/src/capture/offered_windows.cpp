/*
 * Narrows the listed windows to those a user may pick and gives each a title. other_workspaces
 * filters the program's own labels, while offered_windows takes native ids and drops this
 * process's windows that are not among them. sizable_windows then turns the remaining windows into
 * id and title pairs.
 */
#include "capture/offered_windows.hpp"

#include <unistd.h>

#include <algorithm>

namespace lv_app_lib::capture {

std::string window_title(std::string_view app, std::string_view title) {
  if (app.empty()) return std::string(title);
  // "Safari" with "Safari Help" gives "Safari Help", and "Safari" with an empty title gives
  // "Safari".
  if (title.empty() || title.starts_with(app)) return std::string(title.empty() ? app : title);
  std::string joined(app);
  joined += " \u2014 ";
  joined += title;
  return joined;
}

std::vector<std::string> other_workspaces(const std::vector<std::string>& labels, std::string_view caller) {
  std::vector<std::string> others;
  for (const std::string& label : labels) {
    if (label != caller && !label.starts_with("rec-")) others.push_back(label);
  }
  return others;
}

void keep_offered(std::vector<lv_capture::WindowInfo>& windows, std::uint32_t own_pid,
                  const std::function<bool(std::uint64_t)>& is_offered_own) {
  // The pid is compared first, so the callback runs only for windows of this process and other
  // windows stay without a lookup.
  std::erase_if(windows, [&](const lv_capture::WindowInfo& w) { return w.pid == own_pid && !is_offered_own(w.id); });
}

std::vector<lv_capture::WindowInfo> offered_windows(lv_capture::WindowSource& source,
                                                    const std::vector<std::uint64_t>& own_document_ids) {
  std::vector<lv_capture::WindowInfo> windows = lv_capture::list_with_own(source);
  keep_offered(windows, std::uint32_t(::getpid()), [&](std::uint64_t id) {
    return std::find(own_document_ids.begin(), own_document_ids.end(), id) != own_document_ids.end();
  });
  return windows;
}

std::vector<SizableWindow> sizable_windows(const std::vector<lv_capture::WindowInfo>& offered) {
  std::vector<SizableWindow> listed;
  for (const lv_capture::WindowInfo& w : offered) {
    std::string title = window_title(w.app, w.title);
    // The title is empty just when the app name and the window title both are, and such a window
    // is left out because it has nothing to show.
    if (!title.empty()) listed.push_back({w.id, std::move(title)});
  }
  return listed;
}

}  // namespace lv_app_lib::capture
