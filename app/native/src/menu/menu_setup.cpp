/*
 * Recents go in before the first build, and `Menus` is registered only once that build has been
 * installed, so a failed start leaves no menu state behind for others to find.
 */
#include "menu/menu_setup.hpp"

#include "lv_app_lib/session.hpp"
#include "lv_shell/shell.hpp"
#include "menu/menus.hpp"
#include "menu/routing.hpp"
#include "menu/shell_menu_host.hpp"
#include "session/recents.hpp"

namespace lv_app_lib::menu {

std::expected<void, lv_shell::ShellError> setup(lv_shell::Shell& shell, ManagedStates& states) {
  auto menus = std::make_shared<Menus>(std::make_shared<ShellMenuHost>(shell));
  if (auto session = states.get<session::SessionState>()) menus->remember_recents(session::menu_recents(*session));
  if (auto installed = menus->build_and_install(); !installed) return std::unexpected(installed.error());
  states.manage(menus);
  auto host = states.get<windows::WindowHost>();
  auto windows = states.get<windows::WindowsState>();
  // Without both window states no handler is set. The handler captures its own copies of the two
  // handles, since it runs long after this function has returned.
  if (host && windows) {
    shell.on_menu_command([host, windows](lv_shell::Shell&, const std::string& id) {
      route_menu_click(*host, *windows, id);
    });
  }
  return {};
}

}  // namespace lv_app_lib::menu
