#pragma once
// The menu bar's view of the shell: install a whole bar, refill one submenu in place, count the
// screens, list the sharing services. Over the real shell (shell_menu_host.hpp); over a fake in tests. UI thread only.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "lv_shell/error.hpp"
#include "lv_shell/menu.hpp"

namespace lv_app_lib::menu {

class MenuHost {
 public:
  virtual ~MenuHost() = default;
  virtual std::expected<void, lv_shell::ShellError> install(const lv_shell::MenuBar& bar) = 0;
  virtual std::expected<void, lv_shell::ShellError> refill(std::string_view submenu_id,
                                                           const std::vector<lv_shell::MenuEntry>& entries) = 0;
  virtual std::size_t screen_count() = 0;
  // The titles of the desktop's programs that take a picture, in the desktop's order.
  virtual std::vector<std::string> share_titles() = 0;
};

}  // namespace lv_app_lib::menu
