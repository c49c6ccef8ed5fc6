/*
 * Decides which window may call which shell interface. One fixed table maps an interface name to
 * the window sets that may use it, and a second pair of lists says which window labels belong to
 * each set. A permission check joins the two: it finds the entry by name, then looks for a set
 * that is both granted by the entry and matched by the label. What is not in the table is denied.
 */
#include "lv_shell/permissions.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <string>

namespace lv_shell {
namespace {

constexpr WindowSets both = WindowSets::both;
constexpr WindowSets doc = WindowSets::document;
constexpr WindowSets rec = WindowSets::recording;

// The count must follow the list: one entry too many does not compile, and one too few leaves a
// value-initialised entry at the end. The order carries no meaning, since lookups scan the whole
// table.
constexpr std::array<AccessEntry, 108> table{{
    // application queries
    {"app:bundle_type", both},
    {"app:identifier", both},
    {"app:name", both},
    {"app:register_listener", both},
    {"app:remove_listener", both},
    {"app:supports_multiple_windows", both},
    {"app:shell_version", both},
    {"app:version", both},
    // events
    {"event:emit", both},
    {"event:emit_to", both},
    {"event:listen", both},
    {"event:unlisten", both},
    // images
    {"image:from_bytes", both},
    {"image:from_path", both},
    {"image:new", both},
    {"image:rgba", both},
    {"image:size", both},
    // menus
    {"menu:append", both},
    {"menu:create_default", both},
    {"menu:get", both},
    {"menu:insert", both},
    {"menu:is_checked", both},
    {"menu:is_enabled", both},
    {"menu:items", both},
    {"menu:new", both},
    {"menu:popup", both},
    {"menu:prepend", both},
    {"menu:remove", both},
    {"menu:remove_at", both},
    {"menu:set_accelerator", both},
    {"menu:set_as_app_menu", both},
    {"menu:set_as_help_menu", both},
    {"menu:set_as_window_menu", both},
    {"menu:set_as_windows_menu", both},
    {"menu:set_checked", both},
    {"menu:set_enabled", both},
    {"menu:set_icon", both},
    {"menu:set_text", both},
    {"menu:text", both},
    // paths
    {"path:basename", both},
    {"path:dirname", both},
    {"path:extname", both},
    {"path:is_absolute", both},
    {"path:join", both},
    {"path:normalize", both},
    {"path:resolve", both},
    {"path:resolve_directory", both},
    // resources
    {"resources:close", both},
    // tray
    {"tray:get_by_id", both},
    {"tray:new", both},
    {"tray:remove_by_id", both},
    {"tray:set_icon", both},
    {"tray:set_icon_as_template", both},
    {"tray:set_icon_with_as_template", both},
    {"tray:set_menu", both},
    {"tray:set_show_menu_on_left_click", both},
    {"tray:set_temp_dir_path", both},
    {"tray:set_title", both},
    {"tray:set_tooltip", both},
    {"tray:set_visible", both},
    // webviews
    {"webview:get_all_webviews", both},
    {"webview:toggle_devtools", both},
    {"webview:position", both},
    {"webview:size", both},
    // windows
    {"window:activity_name", both},
    {"window:available_monitors", both},
    {"window:current_monitor", both},
    {"window:cursor_position", both},
    {"window:get_all_windows", both},
    {"window:inner_position", both},
    {"window:inner_size", both},
    {"window:toggle_maximize", both},
    {"window:is_always_on_top", both},
    {"window:is_closable", both},
    {"window:is_decorated", both},
    {"window:is_enabled", both},
    {"window:is_focused", both},
    {"window:is_fullscreen", both},
    {"window:is_maximizable", both},
    {"window:is_maximized", both},
    {"window:is_minimizable", both},
    {"window:is_minimized", both},
    {"window:is_resizable", both},
    {"window:is_visible", both},
    {"window:monitor_from_point", both},
    {"window:outer_position", both},
    {"window:outer_size", both},
    {"window:primary_monitor", both},
    {"window:scale_factor", both},
    {"window:scene_identifier", both},
    {"window:set_focus", both},
    {"window:start_dragging", both},
    {"window:theme", both},
    {"window:title", both},
    {"window:close", doc},
    {"window:destroy", doc},
    {"window:set_fullscreen", doc},
    {"window:set_title", doc},
    {"window:show", doc},
    {"window:start_resize_dragging", doc},
    {"window:unminimize", doc},
    {"window:set_ignore_cursor_events", rec},
    {"window:set_position", rec},
    {"window:set_size", rec},
    // dialogs and drag-out
    {"dialog:message", doc},
    {"dialog:open", doc},
    {"dialog:save", doc},
    {"drag:start_drag", doc},
}};

// Shell patterns, matched against the whole label: "main" fits only itself, while "w*" fits any
// label that starts with w, such as "w2" or plain "w".
constexpr std::array<std::string_view, 2> document_patterns{"main", "w*"};
constexpr std::array<std::string_view, 6> recording_patterns{"rec-bar", "rec-camera",   "rec-draw",
                                                             "rec-ui",  "rec-region-*", "rec-screen-*"};

bool matches_any(std::string_view label, std::span<const std::string_view> patterns) {
  // fnmatch needs NUL-terminated text, which a string_view does not promise, so both label and
  // pattern are copied. Its error results are nonzero like a mismatch, so a failed match denies.
  const std::string text(label);
  return std::any_of(patterns.begin(), patterns.end(), [&](std::string_view pattern) {
    return fnmatch(std::string(pattern).c_str(), text.c_str(), 0) == 0;
  });
}

// Treats the sets as bits: a grant holds when the two values share one. A new set therefore needs
// a bit of its own.
bool grants(WindowSets granted, WindowSets set) {
  return (static_cast<unsigned>(granted) & static_cast<unsigned>(set)) != 0;
}

// Compares names exactly, one entry after another. The table is not sorted by name, so a binary
// search would miss entries. The pointer stays valid, as the table has static storage.
const AccessEntry* find_entry(std::string_view interface) {
  auto found = std::find_if(table.begin(), table.end(),
                            [&](const AccessEntry& entry) { return entry.interface == interface; });
  return found == table.end() ? nullptr : &*found;
}

}  // namespace

std::span<const AccessEntry> access_table() { return table; }

std::span<const std::string_view> label_patterns(WindowSets set) {
  switch (set) {
    case WindowSets::document: return document_patterns;
    case WindowSets::recording: return recording_patterns;
    // The combined set has no pattern list of its own and gives an empty span, which matches no
    // label. Callers ask for one set at a time, as is_permitted does.
    case WindowSets::both: break;
  }
  return {};
}

// Looks only at the form of the name: one with a colon anywhere counts, whether or not the table
// holds it.
bool is_shell_interface(std::string_view command) { return command.find(':') != std::string_view::npos; }

// Tells an unknown name from a forbidden one, which is_permitted answers alike with false.
bool is_known_interface(std::string_view interface) { return find_entry(interface) != nullptr; }

// For "window:close", granted to document windows, the label "w3" passes through "w*". The label
// "rec-bar" fails the document patterns, and its own set is skipped because the entry does not
// grant it.
bool is_permitted(std::string_view window_label, std::string_view interface) {
  const AccessEntry* entry = find_entry(interface);
  if (!entry) return false;
  for (WindowSets set : {WindowSets::document, WindowSets::recording}) {
    if (grants(entry->granted_to, set) && matches_any(window_label, label_patterns(set))) return true;
  }
  return false;
}

}  // namespace lv_shell
