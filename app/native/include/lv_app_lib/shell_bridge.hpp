#pragma once
// Joins the command core to the desktop shell: the shell's calls reach the dispatcher and each reply
// goes back to the page the way its kind says; the core's work for the UI thread goes to the shell's
// main loop.

#include "lv_app_lib/app_handle.hpp"
#include "lv_app_lib/dispatcher.hpp"
#include "lv_shell/call.hpp"

namespace lv_shell {
class Shell;
}

namespace lv_app_lib {

class DispatcherSink final : public lv_shell::CommandSink {
 public:
  explicit DispatcherSink(Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

  // A result as JSON or bytes; a command's failure as its JSON with status 400; the frame's refusal
  // as plain text. A name that is no command leaves the call as it came, for the shell to refuse.
  bool handle(lv_shell::Call& call) override;

 private:
  Dispatcher& dispatcher_;
};

class ShellAppHandle final : public AppHandle {
 public:
  ShellAppHandle(lv_shell::Shell& shell, const ManagedStates& states) : shell_(shell), states_(states) {}

  std::expected<void, std::string> post_to_ui(UiTask task) override;
  std::expected<void, std::string> emit_to(std::string_view window, std::string_view event,
                                           std::string_view payload_json) override;
  const ManagedStates& states() const override { return states_; }
  std::expected<void, std::string> emit_all(std::string_view event, std::string_view payload_json) override;
  void exit_app(int status) override;
  std::optional<std::string> web_engine_version() const override;
  std::expected<void, std::string> admit_asset(const std::filesystem::path& file) override;

 private:
  lv_shell::Shell& shell_;
  const ManagedStates& states_;
};

}  // namespace lv_app_lib
