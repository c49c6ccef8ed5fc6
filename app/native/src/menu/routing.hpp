#pragma once
// Where a click on a menu item goes: the ids of the application's own items, by their prefix, to the
// focused document window as "menu-command" {"id"}; anything else (the desktop's own items) nowhere.

#include <string_view>

#include "windows/window_host.hpp"
#include "windows/windows_state.hpp"

namespace lv_app_lib::menu {

// True when `id` starts with one of the command prefixes ("app.", "file.", ... "share."), the point
// included; the prefix alone counts.
bool is_command_id(std::string_view id);

// UI thread. A click with no document window to take it is dropped; a failed emission is ignored.
void route_menu_click(windows::WindowHost& host, const windows::WindowsState& windows, std::string_view id);

}  // namespace lv_app_lib::menu
