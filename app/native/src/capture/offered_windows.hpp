#pragma once
// The windows a user may capture at a chosen size: other applications' windows and the program's own
// other document windows, never the window that asks and never a recording window.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lv_capture/window_list.hpp"

namespace lv_app_lib::capture {

// "Safari — Apple" from "Safari" and "Apple"; the title alone when it already starts with the name;
// whichever of the two is not empty.
std::string window_title(std::string_view app, std::string_view title);

// One offered window as the front end lists it: {"id", "title"}.
struct SizableWindow {
  std::uint64_t id = 0;
  std::string title;
};

// The labels of the program's windows the caller may capture: every window but the caller and the
// recording windows ("rec-…").
std::vector<std::string> other_workspaces(const std::vector<std::string>& labels, std::string_view caller);

// Keeps, in order, the windows of other processes (and those that name none) and the windows of
// `own_pid` that `is_offered_own` accepts.
void keep_offered(std::vector<lv_capture::WindowInfo>& windows, std::uint32_t own_pid,
                  const std::function<bool(std::uint64_t)>& is_offered_own);

// The listed windows the caller may capture, given the native ids of its other document windows.
std::vector<lv_capture::WindowInfo> offered_windows(lv_capture::WindowSource& source,
                                                    const std::vector<std::uint64_t>& own_document_ids);

// The offered windows with a title to show, as the front end lists them.
std::vector<SizableWindow> sizable_windows(const std::vector<lv_capture::WindowInfo>& offered);

}  // namespace lv_app_lib::capture
