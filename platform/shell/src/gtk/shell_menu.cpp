/*
 * Installs the menu bar and carries out the items that belong to the desktop rather than to the
 * program. A chosen item comes back through one of the two callbacks given to the MenuBarModel:
 * program commands go by id to the registered handler, system items go to system_item, which acts
 * on the active window or on all of them. set_menu_bar has to run before set_submenu_entries,
 * which needs the model it creates.
 */
#include "shell_impl.hpp"

namespace lv_shell {

void Shell::on_menu_command(MenuCommandHandler handler) { impl_->menu_command = std::move(handler); }

std::expected<void, ShellError> Shell::set_menu_bar(const MenuBar& bar) {
  if (!impl_->menu_bar) {
    // Built on the first call and kept, so a later bar is installed into the same model. The
    // callback reads menu_command when an item is chosen, so a handler registered or replaced
    // afterwards still takes effect.
    impl_->menu_bar = std::make_unique<detail::MenuBarModel>(
        [impl = impl_.get()](const std::string& id) {
          if (impl->menu_command) impl->menu_command(impl->shell, id);
        },
        [impl = impl_.get()](SystemItem kind) { impl->system_item(kind); });
  }
  if (auto installed = impl_->menu_bar->install(impl_->app, bar); !installed) return installed;
  for (const auto& [label, window] : impl_->windows) {
    if (shows_menu_bar(label)) window->set_menu_model(impl_->menu_bar->model());
  }
  return {};
}

std::expected<void, ShellError> Shell::set_submenu_entries(std::string_view submenu_id,
                                                           const std::vector<MenuEntry>& entries) {
  if (!impl_->menu_bar) return std::unexpected(ShellError{"no menu bar is installed"});
  return impl_->menu_bar->refill(submenu_id, entries);
}

detail::AppWindow* Shell::Impl::active_window() const {
  GtkWindow* active = app ? gtk_application_get_active_window(app) : nullptr;
  for (const auto& [label, window] : windows) {
    if (window->gtk_window() == active) return window.get();
  }
  // With no match, as when the active window is not in the map, the edit and minimize items do
  // nothing.
  return nullptr;
}

void Shell::Impl::system_item(SystemItem kind) {
  auto edit = [this](const char* command) {
    if (detail::AppWindow* window = active_window()) webkit_web_view_execute_editing_command(window->web_view(), command);
  };
  switch (kind) {
    case SystemItem::quit: shell.request_exit(0); return;
    case SystemItem::cut: edit(WEBKIT_EDITING_COMMAND_CUT); return;
    case SystemItem::copy: edit(WEBKIT_EDITING_COMMAND_COPY); return;
    case SystemItem::paste: edit(WEBKIT_EDITING_COMMAND_PASTE); return;
    case SystemItem::select_all: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); return;
    case SystemItem::minimize:
      if (detail::AppWindow* window = active_window()) gtk_window_iconify(window->gtk_window());
      return;
    case SystemItem::hide:
      // Iconifies rather than unmaps, and includes the recording windows, which carry no menu bar.
      for (const auto& [label, window] : windows) gtk_window_iconify(window->gtk_window());
      return;
    case SystemItem::show_all:
    case SystemItem::bring_all_to_front:
      for (const auto& [label, window] : windows) gtk_window_present(window->gtk_window());
      return;
    case SystemItem::services:
    case SystemItem::hide_others: return;  // not on this desktop: never in the bar
  }
}

}  // namespace lv_shell
