/*
 * Builds the menu bar as a GMenu tree and routes activated items back to two handlers. install
 * registers the actions on first use, fills a new tree, moves the keys over and swaps the model;
 * refill edits one kept submenu in place. Items carry a string target, an id or a system name,
 * which the action's handler reads to tell them apart.
 */
#include "menu_bar.hpp"

#include <array>
#include <memory>

#include "../menu_keys.hpp"

namespace lv_shell::detail {
namespace {

constexpr const char* command_action = "menu";
constexpr const char* system_action = "system";
constexpr const char* disabled_action = "menu-disabled";  // never enabled: greys an item out

struct SystemName {
  SystemItem kind;
  const char* name;
};
// The items this desktop has a counterpart for; the others (the Services submenu, hiding other
// applications) are left out of the bar.
constexpr std::array<SystemName, 9> system_names{{
    {SystemItem::hide, "hide"},
    {SystemItem::show_all, "show-all"},
    {SystemItem::quit, "quit"},
    {SystemItem::cut, "cut"},
    {SystemItem::copy, "copy"},
    {SystemItem::paste, "paste"},
    {SystemItem::select_all, "select-all"},
    {SystemItem::minimize, "minimize"},
    {SystemItem::bring_all_to_front, "bring-all-to-front"},
}};

// Null means the kind has no counterpart here, and fill skips the item.
const char* system_name(SystemItem kind) {
  for (const auto& [item, name] : system_names) {
    if (item == kind) return name;
  }
  return nullptr;
}

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

// Replaces invalid bytes, because GVariant strings must be valid UTF-8. An id with such bytes
// therefore reaches the command handler in its repaired form.
GText valid_utf8(const std::string& text) { return GText(g_utf8_make_valid(text.c_str(), -1)); }

// Menu labels read "_" as the mark of a mnemonic; a file name's underscores are meant literally.
std::string literal_label(const std::string& text) {
  // A doubled underscore shows as one, so "my_file" becomes "my__file". Working bytewise is fine,
  // as no multi-byte UTF-8 character contains that byte.
  GText valid = valid_utf8(text);
  std::string out;
  for (const char* c = valid.get(); *c; ++c) {
    if (*c == '_') out += '_';
    out += *c;
  }
  return out;
}

std::string app_action(const char* name) { return std::string("app.") + name; }

}  // namespace

// The actions added to the application keep a plain pointer to this object, so it must outlive any
// activation of them.
MenuBarModel::~MenuBarModel() {
  forget_submenus();
  if (model_) g_object_unref(model_);
}

void MenuBarModel::forget_submenus() {
  for (auto& [id, menu] : submenus_) g_object_unref(menu);
  submenus_.clear();
}

// Takes over the caller's reference. When an id occurs twice the later submenu wins; the earlier
// one stays in the bar but can no longer be refilled.
void MenuBarModel::keep_or_drop(const std::string& id, GMenu* menu) {
  if (id.empty()) {
    g_object_unref(menu);
    return;
  }
  auto [slot, added] = submenus_.try_emplace(id, menu);
  if (!added) {
    g_object_unref(slot->second);
    slot->second = menu;
  }
}

// Runs once per model: the actions stay on the application, and later installs only change which
// targets the menus carry.
void MenuBarModel::add_actions(GtkApplication* app) {
  if (actions_added_) return;
  actions_added_ = true;
  auto add = [app](const char* name, GCallback activate, gpointer data, bool enabled) {
    GSimpleAction* action = g_simple_action_new(name, G_VARIANT_TYPE_STRING);
    if (activate) g_signal_connect(action, "activate", activate, data);
    g_simple_action_set_enabled(action, enabled);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
    g_object_unref(action);
  };
  add(command_action, G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer self) {
        static_cast<MenuBarModel*>(self)->command_(g_variant_get_string(parameter, nullptr));
      }),
      this, true);
  add(system_action, G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer self) {
        const std::string_view name = g_variant_get_string(parameter, nullptr);
        for (const auto& [kind, known] : system_names) {
          if (name == known) static_cast<MenuBarModel*>(self)->system_(kind);
        }
      }),
      this, true);
  add(disabled_action, nullptr, nullptr, false);
}

// Appends the entries to `menu`, calling itself for nested submenus. Items gather in a section
// that each separator closes, and empty sections are dropped: A, separator, separator, B gives two
// sections, [A] and [B].
void MenuBarModel::fill(GMenu* menu, const std::vector<MenuEntry>& entries) {
  // GMenu draws separators between sections.
  GMenu* section = g_menu_new();
  auto close_section = [&] {
    if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
    g_object_unref(section);
    section = g_menu_new();
  };
  for (const MenuEntry& entry : entries) {
    if (std::holds_alternative<MenuSeparator>(entry)) {
      close_section();
    } else if (const auto* item = std::get_if<MenuItem>(&entry)) {
      GMenuItem* made = g_menu_item_new(literal_label(item->label).c_str(), nullptr);
      GText id = valid_utf8(item->id);
      // The item takes the floating variant. A disabled item keeps its id as target but points at
      // the action that is never enabled.
      g_menu_item_set_action_and_target_value(made, app_action(item->enabled ? command_action : disabled_action).c_str(),
                                              g_variant_new_string(id.get()));
      g_menu_append_item(section, made);
      g_object_unref(made);
    } else if (const auto* system = std::get_if<SystemMenuItem>(&entry)) {
      const char* name = system_name(system->kind);
      if (!name) continue;
      GMenuItem* made = g_menu_item_new(literal_label(system->label).c_str(), nullptr);
      g_menu_item_set_action_and_target_value(made, app_action(system_action).c_str(), g_variant_new_string(name));
      g_menu_append_item(section, made);
      g_object_unref(made);
    } else if (const auto* submenu = std::get_if<Submenu>(&entry)) {
      GMenu* inner = g_menu_new();
      fill(inner, submenu->entries);
      g_menu_append_submenu(section, literal_label(submenu->title).c_str(), G_MENU_MODEL(inner));
      // Must follow the append: the parent now holds its own reference, so giving up ours cannot
      // free the submenu.
      keep_or_drop(submenu->id, inner);
    }
  }
  close_section();
  // close_section leaves a fresh, empty section behind, which is released here.
  g_object_unref(section);
}

std::expected<void, ShellError> MenuBarModel::install(GtkApplication* app, const MenuBar& bar) {
  if (!app) return std::unexpected(ShellError{"the application is not running"});
  add_actions(app);
  forget_submenus();
  GMenu* model = g_menu_new();
  for (const Submenu& menu : bar) {
    GMenu* inner = g_menu_new();
    fill(inner, menu.entries);
    g_menu_append_submenu(model, literal_label(menu.title).c_str(), G_MENU_MODEL(inner));
    keep_or_drop(menu.id, inner);
  }
  // Keys belong to the application under the detailed action name and would outlive the old bar.
  // They are cleared before the new ones are set, so a key that moves to another item does not
  // stay on both.
  for (const std::string& detailed : bound_) {
    const char* none[] = {nullptr};
    gtk_application_set_accels_for_action(app, detailed.c_str(), none);
  }
  bound_.clear();
  for (const auto& [id, key] : menu_key_bindings(bar)) {
    GText valid = valid_utf8(id);
    GVariant* target = g_variant_ref_sink(g_variant_new_string(valid.get()));
    // The name holds action and target, such as "app.menu::open" for the id "open". It must match
    // the item's own action and target, hence the same UTF-8 repair as in fill.
    GText detailed(g_action_print_detailed_name(app_action(command_action).c_str(), target));
    g_variant_unref(target);
    const char* keys[] = {key.c_str(), nullptr};
    gtk_application_set_accels_for_action(app, detailed.get(), keys);
    bound_.emplace_back(detailed.get());
  }
  if (model_) g_object_unref(model_);
  // Takes over the reference from g_menu_new. A pointer obtained from model() earlier is not the
  // installed bar any more, so its users must fetch it again.
  model_ = G_MENU_MODEL(model);
  return {};
}

// Changes the same GMenu object the bar links to, so views of the model follow by themselves. Keys
// are not touched: they stay as the last install bound them.
std::expected<void, ShellError> MenuBarModel::refill(std::string_view id, const std::vector<MenuEntry>& entries) {
  auto found = submenus_.find(id);
  if (found == submenus_.end()) return std::unexpected(ShellError{"no submenu " + std::string(id) + " is installed"});
  GMenu* menu = found->second;
  g_menu_remove_all(menu);
  fill(menu, entries);
  return {};
}

}  // namespace lv_shell::detail
