#pragma once
// The application's menu bar as a GMenu model that every document window shows above its page, with
// the items' keys bound on the application. One action carries the ids of the application's items,
// another the desktop's own items. UI thread only.

#include <gtk/gtk.h>

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lv_shell/error.hpp"
#include "lv_shell/menu.hpp"

namespace lv_shell::detail {

class MenuBarModel {
 public:
  using CommandHandler = std::function<void(const std::string& id)>;
  using SystemHandler = std::function<void(SystemItem kind)>;

  MenuBarModel(CommandHandler command, SystemHandler system) : command_(std::move(command)), system_(std::move(system)) {}
  ~MenuBarModel();
  MenuBarModel(const MenuBarModel&) = delete;
  MenuBarModel& operator=(const MenuBarModel&) = delete;

  // Replaces the whole bar and its keys.
  std::expected<void, ShellError> install(GtkApplication* app, const MenuBar& bar);
  // The installed bar, or none.
  GMenuModel* model() const { return model_; }
  // Replaces the entries of the installed submenu `id`; the bar stays as it is.
  std::expected<void, ShellError> refill(std::string_view id, const std::vector<MenuEntry>& entries);

 private:
  void add_actions(GtkApplication* app);
  void fill(GMenu* menu, const std::vector<MenuEntry>& entries);
  void forget_submenus();
  // Keeps the reference to a submenu with an id, for refills; drops it otherwise.
  void keep_or_drop(const std::string& id, GMenu* menu);

  CommandHandler command_;
  SystemHandler system_;
  bool actions_added_ = false;
  std::vector<std::string> bound_;  // detailed action names with keys
  std::map<std::string, GMenu*, std::less<>> submenus_;  // owned references, by id
  GMenuModel* model_ = nullptr;                          // owned reference
};

}  // namespace lv_shell::detail
