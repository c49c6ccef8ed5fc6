#pragma once
// Reading what a later launch forwarded over the session bus: its arguments (less the program name)
// and its working folder.

#include <gio/gio.h>

#include "lv_shell/run_event.hpp"

namespace lv_shell::detail {

SecondLaunch second_launch_from(GApplicationCommandLine* command_line);

}  // namespace lv_shell::detail
