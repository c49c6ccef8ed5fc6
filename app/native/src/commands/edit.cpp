#include "commands/bodies.hpp"

namespace lv_app_lib::commands {

// Background removal offers the flat-colour method only: this system has no foreground-mask facility.
Outcome edit_capabilities(Context&, std::shared_ptr<AppState> state) {
  Json caps = Json::object();
  caps["removeBackground"] = Json::array({"flat"});
  caps["maxPixels"] = state->max_pixels;
  return caps;
}

Outcome cancel_edit(Context&, std::shared_ptr<AppState> state) {
  state->edit_slot.cancel();
  return Json(nullptr);
}

}  // namespace lv_app_lib::commands
