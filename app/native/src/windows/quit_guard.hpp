#pragma once
// The program does not quit while a document window holds unsaved work, unless the user confirmed it:
// the focused document window's page is asked with "quit-requested" and answers with confirm_quit.

#include "windows/window_host.hpp"
#include "windows/windows_state.hpp"

namespace lv_app_lib::windows {

// On the UI thread, for an exit request. True when the exit must be held back.
bool hold_exit(WindowHost& host, WindowsState& state);

}  // namespace lv_app_lib::windows
