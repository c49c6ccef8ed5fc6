/*
 * Turns database rows of recently opened files into JSON for the front end and into plain paths
 * for the menu. Both lists pass through is_pdf_page_picture, so the program's own page pictures
 * stay out of them. notify_recents reads the rows again, so a change must be stored before it is
 * called.
 */
#include "session/recents.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "json_or_null.hpp"
#include "lv_base/utf8.hpp"
#include "menu/menus.hpp"
#include "session/inner.hpp"

namespace lv_app_lib::session {

using lv_base::json::Json;

namespace {

constexpr std::string_view pdf_page_folder = "Lorvane-pdf";

// The last component, or the whole path when it has none ("/", "a/..").
std::string display_name(const std::string& path) {
  const std::filesystem::path p(path);
  const std::filesystem::path last = p.filename();
  // "/a/b.png" gives "b.png"; "/a/" has an empty last component and is shown whole.
  if (last.empty() || last == "..") return lv_base::utf8::lossy(path);
  return lv_base::utf8::lossy(last.native());
}

// stat() follows links, so a dangling link counts as missing, as does a path that cannot be
// reached.
bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

bool is_pdf_page_picture(std::string_view path) {
  for (const auto& part : std::filesystem::path(path)) {
    // Whole components are compared: "/tmp/Lorvane-pdf/1.png" matches,
    // "/tmp/Lorvane-pdf-old/1.png" does not.
    if (part == pdf_page_folder) return true;
  }
  return false;
}

Json recent_files(const std::vector<lv_db::RecentRow>& rows) {
  Json out = Json::array();
  for (const lv_db::RecentRow& row : rows) {
    if (is_pdf_page_picture(row.file_path)) continue;
    Json file = Json::object();
    file["path"] = row.file_path;
    file["fileName"] = display_name(row.file_path);
    // Without the test, a stored -1 would wrap to 18446744073709551615.
    file["lastOpenedMs"] = row.last_opened_at < 0 ? 0 : static_cast<std::uint64_t>(row.last_opened_at);
    file["fileType"] = json_or_null(row.file_type);
    file["width"] = json_or_null(row.width);
    file["height"] = json_or_null(row.height);
    file["exists"] = exists(row.file_path);
    out.push_back(std::move(file));
  }
  return out;
}

std::vector<std::string> menu_recents(const SessionState& session) {
  constexpr std::uint32_t menu_rows = 10;
  std::vector<std::string> paths;
  if (!session.inner) return paths;
  // The limit applies before the filter: 10 rows with 3 page pictures give 7 paths.
  auto rows = session.inner->db.recent_list(menu_rows);
  if (!rows) return paths;
  for (const lv_db::RecentRow& row : *rows) {
    if (!is_pdf_page_picture(row.file_path)) paths.push_back(row.file_path);
  }
  return paths;
}

void notify_recents(AppHandle& app, const SessionState& session) {
  menu::set_recents(app, menu_recents(session));
  (void)app.emit_all("recents-changed", "null");
}

}  // namespace lv_app_lib::session
