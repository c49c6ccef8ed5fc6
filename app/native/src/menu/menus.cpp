/*
 * Keeps the installed bar in step with labels, recent files and screens. A full build gathers its
 * inputs afresh from the host, while a changed recent list takes the smaller in-place refill. Both
 * run on the UI thread, which the free functions reach by posting.
 */
#include "menu/menus.hpp"

#include <spdlog/spdlog.h>

#include "menu/menu_bar.hpp"

namespace lv_app_lib::menu {
namespace {

void rebuild_now(Menus& menus) {
  if (auto installed = menus.build_and_install(); !installed) {
    spdlog::warn("could not install the menu: {}", installed.error().message);
  }
}

}  // namespace

void Menus::remember_recents(std::vector<std::string> paths) {
  std::lock_guard lock(recents_mutex_);
  recents_ = std::move(paths);
}

std::vector<std::string> Menus::recents() const {
  std::lock_guard lock(recents_mutex_);
  return recents_;
}

std::expected<void, lv_shell::ShellError> Menus::build_and_install() {
  // Kept for `screens_crossed`, which compares the next count with what this build saw.
  screen_asks_ = host_->screen_count() >= 2;
  const Translate tr = [this](std::string_view english) { return translations.tr(english); };
  std::vector<ShareService> services;
  for (std::string& title : host_->share_titles()) services.push_back({std::move(title)});
  return host_->install(menu_bar(tr, MenuInputs{recents(), screen_asks_, std::move(services)}));
}

std::expected<void, lv_shell::ShellError> Menus::refill_recents(const std::vector<std::string>& paths) {
  const Translate tr = [this](std::string_view english) { return translations.tr(english); };
  return host_->refill(open_recent_id, recent_entries(tr, paths));
}

// Built with 1 screen and now 2: true differs from false, so the bar is stale. Going from 2 to 3
// changes nothing.
bool Menus::screens_crossed() { return (host_->screen_count() >= 2) != screen_asks_; }

void set_recents(AppHandle& app, std::vector<std::string> paths) {
  auto menus = app.states().get<Menus>();
  if (!menus) return;  // start-up: the first build reads what the persistence remembered
  // Stored before the post, so a full build that runs ahead of the refill already shows the new
  // list. The copy leaves `paths` for the closure to take.
  menus->remember_recents(paths);
  (void)app.post_to_ui([menus, paths = std::move(paths)] {
    if (auto filled = menus->refill_recents(paths); !filled) {
      spdlog::warn("could not update Open Recent: {}", filled.error().message);
    }
  });
}

void rebuild(AppHandle& app) {
  auto menus = app.states().get<Menus>();
  if (!menus) return;
  (void)app.post_to_ui([menus] { rebuild_now(*menus); });  // an ended loop has no menu to rebuild
}

void screens_changed(AppHandle& app) {
  auto menus = app.states().get<Menus>();
  if (menus && menus->screens_crossed()) rebuild(app);
}

}  // namespace lv_app_lib::menu
