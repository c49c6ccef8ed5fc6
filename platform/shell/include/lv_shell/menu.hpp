#pragma once
// The menu bar as plain data: what the application puts in it, before any toolkit sees it. Labels
// arrive already translated; accelerators are in the shell's notation ("CmdOrCtrl+Shift+O").

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lv_shell {

// The desktop's own items: they act by themselves and never reach the menu-command handler.
enum class SystemItem {
  services,
  hide,
  hide_others,
  show_all,
  quit,
  cut,
  copy,
  paste,
  select_all,
  minimize,
  bring_all_to_front,
};

// A click hands `id` to the menu-command handler.
struct MenuItem {
  std::string id;
  std::string label;
  std::optional<std::string> accelerator;
  bool enabled = true;
};

struct SystemMenuItem {
  SystemItem kind;
  std::string label;
};

struct MenuSeparator {
};

struct Submenu;
using MenuEntry = std::variant<MenuItem, SystemMenuItem, MenuSeparator, Submenu>;

// A submenu with an id can have its entries replaced in place later.
struct Submenu {
  std::string id;
  std::string title;
  std::vector<MenuEntry> entries;
};

using MenuBar = std::vector<Submenu>;

}  // namespace lv_shell
