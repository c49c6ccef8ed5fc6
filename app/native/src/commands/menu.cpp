/*
 * Answers which texts the menu translations report as used, and takes labels for the menu,
 * replacing the stored ones before it is rebuilt.
 */
#include <nlohmann/json.hpp>

#include "commands/bodies.hpp"
#include "menu/menus.hpp"

namespace lv_app_lib::commands {

Outcome menu_strings(Context&, std::shared_ptr<menu::Menus> menus) { return Json(menus->translations.used()); }

Outcome set_menu_labels(Context&, AppHandle& app, std::shared_ptr<menu::Menus> menus, TextMap labels) {
  menus->translations.replace(menu::LabelMap(labels.texts.begin(), labels.texts.end()));
  menu::rebuild(app);
  return Json(nullptr);
}

}  // namespace lv_app_lib::commands
