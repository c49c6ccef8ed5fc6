#pragma once
// The menu bar's state for the whole run: its translations, the remembered recent files, and whether
// the last build saw two or more screens. Registered by `setup`; `set_recents`, `rebuild` and
// `screens_changed` find it through the application handle.

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lv_app_lib/app_handle.hpp"
#include "lv_shell/error.hpp"
#include "menu/menu_host.hpp"
#include "menu/translations.hpp"

namespace lv_app_lib::menu {

class Menus {
 public:
  explicit Menus(std::shared_ptr<MenuHost> host) : host_(std::move(host)) {}

  MenuTranslations translations;

  // Any thread.
  void remember_recents(std::vector<std::string> paths);
  std::vector<std::string> recents() const;

  // UI thread. Builds the whole bar afresh (labels, recent files, screen count) and installs it.
  std::expected<void, lv_shell::ShellError> build_and_install();
  // UI thread. Refills the installed Open Recent in place with `paths`.
  std::expected<void, lv_shell::ShellError> refill_recents(const std::vector<std::string>& paths);
  // UI thread. True when the screen count crossed between one and two or more since the last build.
  bool screens_crossed();

 private:
  std::shared_ptr<MenuHost> host_;
  mutable std::mutex recents_mutex_;
  std::vector<std::string> recents_;
  bool screen_asks_ = false;  // UI thread only
};

// Remembers the list and, once the menu bar exists, refills its Open Recent on the UI thread.
// Any thread; failures are logged.
void set_recents(AppHandle& app, std::vector<std::string> paths);
// Posts a rebuild of the whole menu bar to the UI thread and returns. Any thread; failures are logged.
void rebuild(AppHandle& app);
// A document window gained focus: rebuilds when the screen count crossed since the last build.
// UI thread.
void screens_changed(AppHandle& app);

}  // namespace lv_app_lib::menu
