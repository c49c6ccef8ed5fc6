#include <nlohmann/json.hpp>

#include "commands/bodies.hpp"
#include "lv_app_lib/session.hpp"

namespace lv_app_lib::commands {

Outcome capture_shortcuts(Context&, std::shared_ptr<shortcuts::Shortcuts> runtime) {
  return to_json(runtime->state());
}

Outcome set_capture_shortcuts(Context&, AppHandle& app, std::shared_ptr<shortcuts::Shortcuts> runtime,
                              shortcuts::CaptureShortcuts configured) {
  shortcuts::ShortcutState result = runtime->apply(configured);
  // Stored whatever registered: the user's choice stands even for a key another program holds now.
  session::set_pref_value(app, shortcuts::preference_key, to_json(configured));
  runtime->set_state(result);
  return to_json(result);
}

}  // namespace lv_app_lib::commands
