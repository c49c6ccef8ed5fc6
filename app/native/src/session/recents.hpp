#pragma once
// The recent files as the front end lists them, and the news of a change to every window.

#include <optional>
#include <string>
#include <vector>

#include "lv_app_lib/app_handle.hpp"
#include "lv_base/json_read.hpp"
#include "lv_db/db.hpp"

namespace lv_app_lib::session {

// {"path","fileName","lastOpenedMs","fileType","width","height","exists"} for each row, in order, less
// the PDF page pictures.
lv_base::json::Json recent_files(const std::vector<lv_db::RecentRow>& rows);

// Tells every window that the list changed ("recents-changed", null).
void notify_recents(AppHandle& app);

}  // namespace lv_app_lib::session
