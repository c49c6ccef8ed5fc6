/*
 * Checks how the shell's shortcut notation is turned into GTK accelerator text, and how a menu bar
 * is flattened into a list of item ids and keys. The second step relies on the first, since two
 * shortcuts clash when their GTK forms are equal.
 */
#include "menu_keys.hpp"

#include <gtest/gtest.h>

namespace lv_shell::detail {
namespace {

TEST(GtkAccelerator, ReadsTheShellNotation) {
  // Letters become lower case and punctuation takes its GDK key name. In "Ctrl++" the last plus is
  // the key itself; "CmdOrCtrl+" has a modifier but no key and is refused.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"CmdOrCtrl+O", "<Control>o"},
      {"CmdOrCtrl+Shift+O", "<Control><Shift>o"},
      {"CmdOrCtrl+Alt+S", "<Control><Alt>s"},
      {"CmdOrCtrl+,", "<Control>comma"},
      {"CmdOrCtrl+=", "<Control>equal"},
      {"CmdOrCtrl+-", "<Control>minus"},
      {"CmdOrCtrl+/", "<Control>slash"},
      {"CmdOrCtrl+1", "<Control>1"},
      {"Ctrl++", "<Control>plus"},
      {"Shift+F11", "<Shift>F11"},
      // Command and Control are one key here.
      {"Ctrl+CmdOrCtrl+F", "<Control>f"},
      {"CmdOrCtrl+", std::nullopt},
      {"Hyper+O", std::nullopt},
      {"CmdOrCtrl+F25", std::nullopt},
      {"CmdOrCtrl+Enter", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(gtk_accelerator(text), expected) << text;
}

TEST(MenuKeyBindings, AnEarlierItemKeepsAKeyTwoItemsWouldShare) {
  const MenuBar bar{
      Submenu{"", "Edit",
              {MenuItem{"edit.find", "Find…", "CmdOrCtrl+F"}, MenuSeparator{},
               MenuItem{"window.history", "Action History", "CmdOrCtrl+Y"},
               Submenu{"file.openRecent", "Open Recent", {MenuItem{"recent./a", "a", std::nullopt}}}}},
      Submenu{"", "Window",
              {MenuItem{"window.fullscreen", "Enter Full Screen", "Ctrl+CmdOrCtrl+F"},
               MenuItem{"window.history", "Action History", std::nullopt},
               MenuItem{"help.shortcuts", "Keyboard Shortcuts", "CmdOrCtrl+/"}}},
  };
  // "Ctrl+CmdOrCtrl+F" also reads as <Control>f, which edit.find already holds, so
  // window.fullscreen gets no binding. Items without a shortcut add nothing.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"edit.find", "<Control>f"}, {"window.history", "<Control>y"}, {"help.shortcuts", "<Control>slash"}};
  EXPECT_EQ(menu_key_bindings(bar), expected);
}

}  // namespace
}  // namespace lv_shell::detail
