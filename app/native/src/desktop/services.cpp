/*
 * Lists the desktop's programs as JSON and finds one again by its title; programs that share a
 * title are all listed, but the lookup reaches only the first.
 */
#include "desktop/services.hpp"

#include <nlohmann/json.hpp>

#include "lv_base/base64.hpp"

namespace lv_app_lib::desktop {

// The result points into `apps`, so it lasts only while that vector lives unchanged.
const lv_shell::DesktopApp* first_titled(const std::vector<lv_shell::DesktopApp>& apps, std::string_view title) {
  for (const lv_shell::DesktopApp& app : apps) {
    if (app.title == title) return &app;
  }
  return nullptr;
}

std::string png_data_url(std::span<const std::uint8_t> png) {
  return "data:image/png;base64," + lv_base::base64_encode(png);
}

lv_base::json::Json services_json(const std::vector<lv_shell::DesktopApp>& apps) {
  lv_base::json::Json list = lv_base::json::Json::array();
  for (const lv_shell::DesktopApp& app : apps) {
    lv_base::json::Json service = lv_base::json::Json::object();
    service["title"] = app.title;
    // An icon that is present but empty still gives a string, just the prefix.
    service["icon"] = app.icon ? lv_base::json::Json(png_data_url(*app.icon)) : lv_base::json::Json(nullptr);
    list.push_back(std::move(service));
  }
  return list;
}

}  // namespace lv_app_lib::desktop
