#pragma once
// The recent files as the front end lists them, and the news of a change to every window.

#include <optional>
#include <string>
#include <vector>

#include "lv_app_lib/app_handle.hpp"
#include "lv_app_lib/session.hpp"
#include "lv_base/json_read.hpp"
#include "lv_db/db.hpp"

namespace lv_app_lib::session {

// {"path","fileName","lastOpenedMs","fileType","width","height","exists"} for each row, in order, less
// the PDF page pictures.
lv_base::json::Json recent_files(const std::vector<lv_db::RecentRow>& rows);

// The paths for the Open Recent menu: the newest 10 rows less the PDF page pictures, newest first;
// none when there is no storage or the read fails.
std::vector<std::string> menu_recents(const SessionState& session);

// Hands the new list to the Open Recent menu, then tells every window that the list changed
// ("recents-changed", null).
void notify_recents(AppHandle& app, const SessionState& session);

}  // namespace lv_app_lib::session
