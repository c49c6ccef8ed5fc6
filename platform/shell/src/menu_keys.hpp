#pragma once
// From the shell's accelerator notation to GTK's, and which item gets which key. Display-free.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lv_shell/menu.hpp"

namespace lv_shell::detail {

// "CmdOrCtrl+Shift+O" as "<Control><Shift>o". On this desktop CmdOrCtrl and Ctrl are the same
// Control key. None for a text the notation does not cover.
std::optional<std::string> gtk_accelerator(std::string_view accelerator);

// The (item id, GTK accelerator) pairs to bind, in menu order. Two items may share one id (they send
// the same command), but one key can start only one command: a key that an earlier id holds is not
// given to a later one, which then shows no key.
std::vector<std::pair<std::string, std::string>> menu_key_bindings(const MenuBar& bar);

}  // namespace lv_shell::detail
