#pragma once
// The open dialog of the editor's "Open…", shown for a document window: files of the given extensions,
// several at once. Over the desktop shell in the program; over a fake in tests.

#include <memory>
#include <string>
#include <vector>

#include "lv_shell/file_choice.hpp"

namespace lv_shell {
class Shell;
}

namespace lv_app_lib::desktop {

// The dialog: title and button "Open", several files, and with extensions one filter of them (in
// their order); without any, every file.
lv_shell::FileChoice open_panel_choice(const std::vector<std::string>& extensions);

class OpenPanel {
 public:
  virtual ~OpenPanel() = default;
  // UI thread. Shows `choice` over window `label` and returns; `done` takes the paths once.
  virtual void open(const std::string& label, const lv_shell::FileChoice& choice, lv_shell::ChosenPaths done) = 0;
};

// Over the shell's file dialogs.
std::shared_ptr<OpenPanel> shell_open_panel(lv_shell::Shell& shell);

}  // namespace lv_app_lib::desktop
