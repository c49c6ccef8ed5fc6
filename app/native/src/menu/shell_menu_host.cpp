/*
 * Passes menu requests straight to the shell and turns its answers into plain counts and titles,
 * keeping no copy of either.
 */
#include "menu/shell_menu_host.hpp"

#include "desktop/services.hpp"
#include "lv_shell/desktop.hpp"
#include "lv_shell/shell.hpp"

namespace lv_app_lib::menu {

std::expected<void, lv_shell::ShellError> ShellMenuHost::install(const lv_shell::MenuBar& bar) {
  return shell_.set_menu_bar(bar);
}

std::expected<void, lv_shell::ShellError> ShellMenuHost::refill(std::string_view submenu_id,
                                                                const std::vector<lv_shell::MenuEntry>& entries) {
  return shell_.set_submenu_entries(submenu_id, entries);
}

// Asked anew at each call, so a screen plugged in during the run is counted.
std::size_t ShellMenuHost::screen_count() { return shell_.monitors().size(); }

std::vector<std::string> ShellMenuHost::share_titles() {
  std::vector<std::string> titles;
  // Icons are left out because only the titles leave this loop.
  for (lv_shell::DesktopApp& app : lv_shell::apps_for_type(desktop::shared_picture_type, lv_shell::AppIcons::left_out)) titles.push_back(std::move(app.title));
  return titles;
}

}  // namespace lv_app_lib::menu
