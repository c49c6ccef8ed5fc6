/*
 * Builds the menu bar as plain data from static tables of rows and the inputs that vary: recent
 * paths, share services and whether screen recording asks. Each table goes through menu, which
 * turns rows into entries with entry, translating labels on the way. Menus with computed content,
 * such as Image, Share and Open Recent, fill their entries in loops instead. Nothing is kept
 * between calls, so a change in language or inputs shows only after another build.
 */
#include "menu/menu_bar.hpp"

#include <array>
#include <initializer_list>
#include <optional>

namespace lv_app_lib::menu {
namespace {

using lv_shell::MenuEntry;
using lv_shell::MenuItem;
using lv_shell::MenuSeparator;
using lv_shell::Submenu;
using lv_shell::SystemItem;
using lv_shell::SystemMenuItem;

// One row of a menu table: an item (id set), a system item (label without id), a separator (neither).
struct Row {
  constexpr Row() = default;
  constexpr Row(std::string_view id, std::string_view label, std::string_view accelerator = {})
      : id(id), label(label), accelerator(accelerator) {}
  constexpr Row(SystemItem kind, std::string_view label) : label(label), system(kind) {}

  // The texts are views, so whatever they point at must live until entry has copied it; string
  // literals always do.
  std::string_view id;
  std::string_view label;
  std::string_view accelerator;
  std::optional<SystemItem> system;
};

constexpr Row separator{};
constexpr Row desktop(SystemItem kind, std::string_view label) { return Row(kind, label); }

// The system kind is tested first because such rows have an empty id too and would otherwise turn
// into separators. An empty accelerator becomes no value rather than an empty string.
MenuEntry entry(const Translate& tr, const Row& row) {
  if (row.system) return SystemMenuItem{*row.system, tr(row.label)};
  if (row.id.empty()) return MenuSeparator{};
  std::optional<std::string> accelerator;
  if (!row.accelerator.empty()) accelerator = std::string(row.accelerator);
  return MenuItem{std::string(row.id), tr(row.label), std::move(accelerator)};
}

// The title is used as given, so callers translate it themselves, while row labels are translated
// here. The submenu's own id stays empty.
Submenu menu(const Translate& tr, std::string title, std::initializer_list<Row> rows) {
  Submenu out{{}, std::move(title), {}};
  for (const Row& row : rows) out.entries.push_back(entry(tr, row));
  return out;
}

// Columns are key, English label and accelerator, where an empty accelerator means none.
// image_menu puts "image." before the key, so "crop" becomes "image.crop". The array size is fixed
// at 15 and has to change with the number of rows.
constexpr std::array<std::array<std::string_view, 3>, 15> image_rows{{
    {"removeBackground", "Remove Background", ""},
    {"upscale2", "Upscale 2×", ""},
    {"upscale4", "Upscale 4×", ""},
    {"replace", "Replace Image…", ""},
    {"crop", "Crop", ""},
    {"extend", "Extend Canvas…", ""},
    {"straighten", "Straighten", ""},
    {"redEye", "Fix Red Eyes", ""},
    {"rotateLeft", "Rotate Left", "CmdOrCtrl+L"},
    {"rotateRight", "Rotate Right", "CmdOrCtrl+R"},
    {"flipHorizontal", "Flip Horizontal", ""},
    {"flipVertical", "Flip Vertical", ""},
    {"rotateAngle", "Rotate by Angle…", ""},
    {"resize", "Resize…", ""},
    {"adjust", "Adjust Colours…", ""},
}};

Submenu application_menu(const Translate& tr) {
  // The product name stays as it is in every language.
  return menu(tr, "Lorvane", {
      {"app.about", "About Lorvane"},
      {"app.checkUpdates", "Check for Updates…"},
      separator,
      {"app.settings", "Settings…", "CmdOrCtrl+,"},
      separator,
      desktop(SystemItem::services, "Services"),
      separator,
      desktop(SystemItem::hide, "Hide Lorvane"),
      desktop(SystemItem::hide_others, "Hide Others"),
      desktop(SystemItem::show_all, "Show All"),
      separator,
      desktop(SystemItem::quit, "Quit Lorvane"),
  });
}

Submenu file_menu(const Translate& tr, Submenu open_recent) {
  Submenu out = menu(tr, tr("File"), {
      {"file.newWindow", "New Window", "CmdOrCtrl+N"},
      {"file.open", "Open…", "CmdOrCtrl+O"},
      {"file.openFolder", "Open Folder…", "CmdOrCtrl+Shift+O"},
  });
  // Open Recent is a finished submenu and not a Row, so the table is split in two around it; it
  // lands between Open Folder and New from Clipboard.
  out.entries.emplace_back(std::move(open_recent));
  for (const Row& row : {
           Row{"file.newFromClipboard", "New from Clipboard"},
           separator,
           Row{"file.close", "Close Image", "CmdOrCtrl+W"},
           Row{"file.closeWindow", "Close Window", "CmdOrCtrl+Shift+W"},
           Row{"file.save", "Save", "CmdOrCtrl+S"},
           Row{"file.saveAs", "Save As / Export…", "CmdOrCtrl+Shift+S"},
           Row{"file.saveDocument", "Save Editable Document…", "CmdOrCtrl+Alt+S"},
           separator,
           Row{"view.compare", "Compare With…"},
       }) {
    out.entries.push_back(entry(tr, row));
  }
  return out;
}

Submenu image_menu(const Translate& tr) {
  Submenu out{{}, tr("Image"), {}};
  for (const auto& [key, label, accelerator] : image_rows) {
    // A named string, since Row only views its text; entry makes the copy that the menu keeps.
    const std::string id = "image." + std::string(key);
    out.entries.push_back(entry(tr, Row{id, label, accelerator}));
  }
  return out;
}

// The id is "record.screen" under either label, so `screen_asks` changes the text shown and not
// the command sent.
Submenu capture_menu(const Translate& tr, bool screen_asks) {
  // Both variants are among the recorded labels, whichever is shown.
  const std::string_view record_screen = screen_asks ? "Record screen…" : "Record screen";
  (void)tr(screen_asks ? "Record screen" : "Record screen…");
  return menu(tr, tr("Capture"), {
      {"capture.region", "Region…"},
      {"capture.window", "Window…"},
      {"capture.screen", "Screen"},
      separator,
      {"record.region", "Record region…"},
      {"record.window", "Record a window…"},
      {"record.screen", record_screen},
  });
}

// Service titles are shown as they come, without translation, and also form the id: "Notes" gives
// "share.Notes". Changing a title therefore changes the id too.
Submenu share_menu(const Translate& tr, const std::vector<ShareService>& services) {
  Submenu out{{}, tr("Share"), {}};
  for (const ShareService& service : services) {
    std::optional<std::string> accelerator;
    // A case-sensitive search anywhere in the title, so the shortcut does not depend on the title
    // being exactly "Mail".
    if (service.title.find("Mail") != std::string::npos) accelerator = "CmdOrCtrl+Shift+M";
    out.entries.emplace_back(MenuItem{"share." + service.title, service.title, std::move(accelerator)});
  }
  // Without services the separator is left out, so the menu does not open with one.
  if (!services.empty()) out.entries.emplace_back(MenuSeparator{});
  out.entries.push_back(entry(tr, Row{"share.@desktop", "Set Desktop Picture"}));
  return out;
}

}  // namespace

// Trailing slashes go first, though a lone "/" is kept: "/a/b/" becomes "/a/b", its last slash is
// at index 2 and the answer is "b". For "/" nothing follows the slash, so the path itself is
// returned, and "/a/.." also comes back whole. A name without a slash is its own label, and an
// empty path gives an empty label.
std::string recent_label(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == ".." || last == "/") return std::string(path);
  return std::string(last);
}

// The id carries the full path because labels can coincide: "/a/x.png" and "/b/x.png" both pass
// "x.png" to `tr`, yet their ids differ. With no paths the result is just the separator and a
// disabled "Clear Menu".
std::vector<MenuEntry> recent_entries(const Translate& tr, const std::vector<std::string>& paths) {
  std::vector<MenuEntry> out;
  for (const std::string& path : paths) out.emplace_back(MenuItem{"recent." + path, tr(recent_label(path)), {}});
  out.emplace_back(MenuSeparator{});
  out.emplace_back(MenuItem{"file.clearRecents", tr("Clear Menu"), {}, !paths.empty()});
  return out;
}

lv_shell::MenuBar menu_bar(const Translate& tr, const MenuInputs& inputs) {
  // Built ahead of the bar, so `tr` sees these labels before those of the application menu. Unlike
  // the top-level menus this one has an id, by which it can be told apart.
  Submenu open_recent{std::string(open_recent_id), tr("Open Recent"), {}};
  open_recent.entries = recent_entries(tr, inputs.recents);

  lv_shell::MenuBar bar;
  bar.push_back(application_menu(tr));
  bar.push_back(file_menu(tr, std::move(open_recent)));
  // Cut, copy, paste and select all are system items and carry no id, whereas the rows with an id
  // between them are the program's own commands.
  bar.push_back(menu(tr, tr("Edit"), {
      {"edit.undo", "Undo", "CmdOrCtrl+Z"},
      {"edit.redo", "Redo", "CmdOrCtrl+Shift+Z"},
      separator,
      desktop(SystemItem::cut, "Cut"),
      desktop(SystemItem::copy, "Copy"),
      desktop(SystemItem::paste, "Paste"),
      {"edit.pasteReplace", "Paste and Replace Image", "CmdOrCtrl+Shift+V"},
      desktop(SystemItem::select_all, "Select All"),
      separator,
      {"arrange.duplicate", "Duplicate", "CmdOrCtrl+D"},
      {"edit.clear", "Clear Annotations"},
      separator,
      {"edit.find", "Find…", "CmdOrCtrl+F"},
      {"edit.findNext", "Find Next", "CmdOrCtrl+G"},
      {"edit.findPrevious", "Find Previous", "CmdOrCtrl+Shift+G"},
      separator,
      {"window.history", "Action History", "CmdOrCtrl+Y"},
  }));
  bar.push_back(menu(tr, tr("View"), {
      {"view.zoomIn", "Zoom In", "CmdOrCtrl+="},
      {"view.zoomOut", "Zoom Out", "CmdOrCtrl+-"},
      {"view.actual", "Actual Size", "CmdOrCtrl+1"},
      {"view.fit", "Zoom to Fit", "CmdOrCtrl+0"},
      separator,
      {"view.nextPage", "Next Page"},
      {"view.prevPage", "Previous Page"},
      {"view.goToPage", "Go to Page…"},
      separator,
      {"view.grid", "Grid", "CmdOrCtrl+J"},
      {"view.inspector", "Inspector", "CmdOrCtrl+I"},
      separator,
      {"panel.filmstrip", "Filmstrip"},
      {"panel.stickers", "Stickers"},
  }));
  bar.push_back(image_menu(tr));
  bar.push_back(capture_menu(tr, inputs.screen_asks));
  bar.push_back(share_menu(tr, inputs.share_services));
  // "window.history" is also in the Edit menu under the same id; its shortcut is given there and
  // left out here. Zoom and Center are ordinary items with ids, unlike Minimize.
  bar.push_back(menu(tr, tr("Window"), {
      desktop(SystemItem::minimize, "Minimize"),
      {"window.fill", "Zoom"},
      {"window.center", "Center"},
      separator,
      {"window.fullscreen", "Enter Full Screen", "Ctrl+CmdOrCtrl+F"},
      separator,
      {"window.notifications", "Notifications", "CmdOrCtrl+Alt+N"},
      {"window.history", "Action History"},
      separator,
      desktop(SystemItem::bring_all_to_front, "Bring All to Front"),
  }));
  // "app.about" repeats the id from the application menu, so both items stand for one command and
  // should keep the same label.
  bar.push_back(menu(tr, tr("Help"), {
      {"help.shortcuts", "Keyboard Shortcuts", "CmdOrCtrl+/"},
      {"help.feedback", "Send Feedback…"},
      separator,
      {"app.about", "About Lorvane"},
  }));
  return bar;
}

}  // namespace lv_app_lib::menu
