#pragma once
// The nine menus of the menu bar as data, built in one pass with every label through `tr`, and the
// entries of Open Recent. Pure: the shell draws what these answer.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lv_shell/menu.hpp"

namespace lv_app_lib::menu {

using Translate = std::function<std::string(std::string_view english)>;

inline constexpr std::string_view open_recent_id = "file.openRecent";

struct ShareService {
  std::string title;
};

// What a build reads afresh each time besides the translations.
struct MenuInputs {
  std::vector<std::string> recents;  // full paths, newest first
  bool screen_asks = false;          // two or more screens: recording the screen asks which one
  std::vector<ShareService> share_services;
};

// Application menu, File, Edit, View, Image, Capture, Share, Window and Help, labels in the order
// `tr` sees them.
lv_shell::MenuBar menu_bar(const Translate& tr, const MenuInputs& inputs);

// One item per path ("recent." + path, labelled with its file name), a separator, and "Clear Menu",
// enabled only when there is a path.
std::vector<lv_shell::MenuEntry> recent_entries(const Translate& tr, const std::vector<std::string>& paths);

// The last component of `path`, or the whole path when it has none that can be named ("/", "..").
std::string recent_label(std::string_view path);

}  // namespace lv_app_lib::menu
