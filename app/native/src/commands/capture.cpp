#include "commands/bodies.hpp"

namespace lv_app_lib::commands {
namespace {

// X11 lets any client read the screen: there is no screen-recording permission to ask for.
constexpr std::string_view permission_on_x11 = "notNeeded";

Json capture_modes(std::initializer_list<std::string_view> modes) {
  Json list = Json::array();
  for (auto mode : modes) list.push_back(mode);
  return list;
}

}  // namespace

Outcome capture_capabilities(Context&) {
  Json caps = Json::object();
  caps["platform"] = "linux";
  caps["modes"] = capture_modes({"screen", "window", "region"});
  caps["systemPicker"] = true;
  caps["notes"] = Json::array({
      "Window and region capture use an on-screen picker: click a window or drag a rectangle.",
      "No screen-recording permission is needed on X11; other apps' windows are always visible.",
  });
  caps["videoModes"] = capture_modes({"screen", "region", "window"});
  caps["videoSystemPicker"] = false;
  caps["videoAudio"] = true;
  caps["videoSystemAudio"] = true;
  caps["videoHidePointer"] = true;
  caps["sizedWindow"] = true;
  return caps;
}

Outcome request_capture_permission(Context&) { return Json(permission_on_x11); }

}  // namespace lv_app_lib::commands
