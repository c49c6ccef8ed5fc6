/*
 * Turns accelerator texts into GTK's form and decides which menu item receives which key.
 * menu_key_bindings walks the menus in order through collect, which converts each candidate with
 * gtk_accelerator and keeps the first claim on a key. Two sets, shared across all menus and nested
 * submenus, record the keys taken and the ids already bound.
 */
#include "menu_keys.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

namespace lv_shell::detail {
namespace {

std::string lower(std::string_view text) {
  // std::tolower is undefined for negative values, hence the unsigned char in the lambda below.
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// GTK names the punctuation keys by their keysym names.
std::optional<std::string> gtk_key(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> punctuation{{
      {",", "comma"}, {".", "period"}, {"=", "equal"}, {"-", "minus"}, {"/", "slash"}, {";", "semicolon"},
      {"'", "apostrophe"}, {"[", "bracketleft"}, {"]", "bracketright"}, {"\\", "backslash"}, {"`", "grave"},
  }};
  for (const auto& [text, name] : punctuation) {
    if (key == text) return std::string(name);
  }
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) return lower(key);
  // F1 ... F24
  if (key.size() >= 2 && key.size() <= 3 && (key[0] == 'F' || key[0] == 'f') &&
      std::all_of(key.begin() + 1, key.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    // The size check leaves one or two digits, so stoi can neither fail nor overflow. "f5" gives
    // "F5", while "F0" and "F25" fall through to no key.
    const int number = std::stoi(std::string(key.substr(1)));
    if (number >= 1 && number <= 24) return "F" + std::to_string(number);
  }
  return std::nullopt;
}

void collect(const std::vector<MenuEntry>& entries, std::vector<std::pair<std::string, std::string>>& out,
             std::set<std::string>& taken_keys, std::set<std::string>& bound_ids) {
  for (const MenuEntry& entry : entries) {
    if (const auto* submenu = std::get_if<Submenu>(&entry)) {
      collect(submenu->entries, out, taken_keys, bound_ids);
      continue;
    }
    const auto* item = std::get_if<MenuItem>(&entry);
    // An id gets at most one key: once it is bound, later items with the same id are skipped.
    if (!item || !item->accelerator || bound_ids.contains(item->id)) continue;
    auto key = gtk_accelerator(*item->accelerator);
    // The id is recorded only after its key is won, so an item that loses its key leaves the id
    // free for a later item with another accelerator.
    if (!key || !taken_keys.insert(*key).second) continue;
    bound_ids.insert(item->id);
    out.emplace_back(item->id, *key);
  }
}

}  // namespace

std::optional<std::string> gtk_accelerator(std::string_view accelerator) {
  bool control = false, shift = false, alt = false, super = false;
  std::optional<std::string> key;
  std::size_t start = 0;
  while (start <= accelerator.size()) {
    // Each part before a separator must be a modifier and the last part is the key. "Ctrl+" leaves
    // an empty key and gives no accelerator.
    std::size_t end = accelerator.find('+', start);
    // A trailing "+" after a separator is the plus key itself ("Ctrl++").
    if (end == start && end + 1 == accelerator.size()) end = std::string_view::npos;
    std::string_view part = accelerator.substr(start, end == std::string_view::npos ? end : end - start);
    const bool last = end == std::string_view::npos;
    const std::string name = lower(part);
    if (!last) {
      if (name == "cmdorctrl" || name == "commandorcontrol" || name == "ctrl" || name == "control") {
        control = true;
      } else if (name == "shift") {
        shift = true;
      } else if (name == "alt" || name == "option") {
        alt = true;
      } else if (name == "super" || name == "meta") {
        super = true;
      } else {
        return std::nullopt;
      }
      start = end + 1;
      continue;
    }
    // The plus sign is handled here because it is also the separator; gtk_key does not know it.
    key = part == "+" ? std::optional<std::string>("plus") : gtk_key(part);
    break;
  }
  if (!key) return std::nullopt;
  // Modifiers are written in a fixed order, so "Shift+Ctrl+O" and "Ctrl+Shift+O" give the same
  // text and collect sees them as one key.
  std::string out;
  if (control) out += "<Control>";
  if (shift) out += "<Shift>";
  if (alt) out += "<Alt>";
  if (super) out += "<Super>";
  return out + *key;
}

std::vector<std::pair<std::string, std::string>> menu_key_bindings(const MenuBar& bar) {
  std::vector<std::pair<std::string, std::string>> out;
  std::set<std::string> taken_keys;
  std::set<std::string> bound_ids;
  for (const Submenu& menu : bar) collect(menu.entries, out, taken_keys, bound_ids);
  return out;
}

}  // namespace lv_shell::detail
