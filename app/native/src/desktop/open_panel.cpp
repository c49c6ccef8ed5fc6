/*
 * Builds the settings of the open dialog and shows it through the desktop shell: what
 * open_panel_choice returns is passed to open() on the panel that shell_open_panel makes.
 */
#include "desktop/open_panel.hpp"

#include "lv_shell/shell.hpp"
#include "lv_shell/window.hpp"

namespace lv_app_lib::desktop {
namespace {

class ShellOpenPanel final : public OpenPanel {
 public:
  explicit ShellOpenPanel(lv_shell::Shell& shell) : shell_(&shell) {}
  void open(const std::string& label, const lv_shell::FileChoice& choice, lv_shell::ChosenPaths done) override {
    lv_shell::Window(*shell_, label).choose_paths(choice, std::move(done));
  }

 private:
  // Borrowed, not owned: the shell must outlive every shared_ptr to this panel, since open()
  // dereferences it on each call.
  lv_shell::Shell* shell_;
};

}  // namespace

lv_shell::FileChoice open_panel_choice(const std::vector<std::string>& extensions) {
  lv_shell::FileChoice choice;
  choice.mode = lv_shell::ChoiceMode::open_files;
  choice.multiple = true;
  choice.title = "Open";
  choice.accept_label = "Open";
  if (!extensions.empty()) choice.filters.push_back({"Openable files", extensions});
  return choice;
}

std::shared_ptr<OpenPanel> shell_open_panel(lv_shell::Shell& shell) { return std::make_shared<ShellOpenPanel>(shell); }

}  // namespace lv_app_lib::desktop
