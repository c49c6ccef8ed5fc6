#pragma once
// Start-up of the menu bar: after the workspace persistence (whose recent files it shows), before the
// global shortcuts.

#include <expected>

#include "lv_app_lib/managed_states.hpp"
#include "lv_shell/error.hpp"

namespace lv_shell {
class Shell;
}

namespace lv_app_lib::menu {

// Builds and installs the menu bar, registers `Menus`, and sends the clicks of the application's items
// to the focused document window. UI thread; a failure ends start-up.
std::expected<void, lv_shell::ShellError> setup(lv_shell::Shell& shell, ManagedStates& states);

}  // namespace lv_app_lib::menu
