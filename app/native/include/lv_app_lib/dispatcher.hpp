#pragma once
// The one entry point from the front end to the core: matches a call's command name, reads its
// arguments, runs its body where the command's shape says (the calling thread, a task worker, the
// blocking pool, with hops to the UI thread) and answers the call exactly once.
//
// The shell calls `handle` on its UI thread, so synchronous commands run there.

#include "lv_app_lib/app_handle.hpp"
#include "lv_app_lib/call.hpp"
#include "lv_app_lib/managed_states.hpp"
#include "lv_app_lib/runtime.hpp"

namespace lv_app_lib {

namespace commands {
class CommandTable;
}

class Dispatcher {
 public:
  // Serves the commands of the front end. Everything passed in must outlive the calls' work: the
  // runtime is the last of them to be destroyed.
  Dispatcher(AppHandle& app, const ManagedStates& states, Runtime& runtime);
  Dispatcher(const commands::CommandTable& table, AppHandle& app, const ManagedStates& states,
             Runtime& runtime);

  // True when the name is a command: the call is then consumed and answered exactly once (before
  // this returns for a synchronous command). False for any other name: the call is left untouched,
  // for the caller to refuse.
  bool handle(Call&& call);

 private:
  const commands::CommandTable& table_;
  AppHandle& app_;
  const ManagedStates& states_;
  Runtime& runtime_;
};

}  // namespace lv_app_lib
