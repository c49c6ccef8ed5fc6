#pragma once
// What command bodies need of the desktop shell, so that the command core builds and is tested without
// it. The shell implements this over its main loop; tests implement it over a queue they drain.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lv_app_lib/managed_states.hpp"

namespace lv_app_lib {

using UiTask = std::move_only_function<void()>;

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Queues `task` to run on the UI thread and returns at once; the error is the shell's text when its
  // loop no longer takes work. A queued task that is dropped unrun is destroyed (never run elsewhere).
  virtual std::expected<void, std::string> post_to_ui(UiTask task) = 0;

  // Sends an event with a JSON payload to the window of that label; any thread may call it. The error
  // is the shell's text.
  virtual std::expected<void, std::string> emit_to(std::string_view window, std::string_view event,
                                                   std::string_view payload_json) = 0;
  // The states the setups registered, for work that runs outside a command (the quit confirmation,
  // the shortcut code). Read-only once the setups have run.
  virtual const ManagedStates& states() const = 0;

  // Sends an event with a JSON payload (as text) to every window; the error is the shell's text.
  virtual std::expected<void, std::string> emit_all(std::string_view event, std::string_view payload_json) = 0;

  // Ends the application with `status` once the UI thread is done with its current work (so that a
  // command asking for it still gets its answer out); the usual exit handling runs.
  virtual void exit_app(int status) = 0;

  // Lets the pages load `file` through the asset: scheme for the rest of the run; the error is the
  // shell's text.
  virtual std::expected<void, std::string> admit_asset(const std::filesystem::path& file) = 0;

  // The version of the web engine the windows run on; none when it cannot say.
  virtual std::optional<std::string> web_engine_version() const = 0;
};

}  // namespace lv_app_lib
