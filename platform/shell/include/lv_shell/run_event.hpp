#pragma once
// What the running application reports to its run-event callback, on the UI thread.

#include <string>
#include <vector>

namespace lv_shell {

enum class RunEventKind {
  ready,           // windows of the configuration exist and the setup hook has run
  exit_requested,  // the last window closed or an exit was requested: the callback may prevent it
  exit,            // the program ends now (also on SIGTERM and SIGINT); clean up here
};

class RunEvent {
 public:
  explicit RunEvent(RunEventKind kind) : kind_(kind) {}
  RunEventKind kind() const { return kind_; }
  // Only an exit_requested event can be prevented; elsewhere this does nothing.
  void prevent_exit() {
    if (kind_ == RunEventKind::exit_requested) prevented_ = true;
  }
  bool exit_prevented() const { return prevented_; }

 private:
  RunEventKind kind_;
  bool prevented_ = false;
};

// The arguments of a later launch, forwarded to the running instance.
struct SecondLaunch {
  std::vector<std::string> args;  // without the program's own name
  std::string cwd;                // the working folder of the later launch; empty when unknown
  friend bool operator==(const SecondLaunch&, const SecondLaunch&) = default;
};

}  // namespace lv_shell
