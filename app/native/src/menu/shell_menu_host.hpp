/*
 * Adapts the shell to the menu host interface, so menu code can run without naming the shell
 * itself.
 */
#pragma once
// The menu host over the running shell.

#include "menu/menu_host.hpp"

namespace lv_shell {
// A declaration is enough for the reference held below.
class Shell;
}

namespace lv_app_lib::menu {

class ShellMenuHost final : public MenuHost {
 public:
  explicit ShellMenuHost(lv_shell::Shell& shell) : shell_(shell) {}

  std::expected<void, lv_shell::ShellError> install(const lv_shell::MenuBar& bar) override;
  std::expected<void, lv_shell::ShellError> refill(std::string_view submenu_id,
                                                   const std::vector<lv_shell::MenuEntry>& entries) override;
  std::size_t screen_count() override;
  std::vector<std::string> share_titles() override;

 private:
  // Not owned: the shell must outlive this host.
  lv_shell::Shell& shell_;
};

}  // namespace lv_app_lib::menu
