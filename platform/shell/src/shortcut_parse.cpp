/*
 * Turns accelerator text such as "Ctrl+Shift+F5" into an X modifier mask and a keysym. The text is
 * cut at each '+': the parts before the last must name modifiers, whose masks are combined, and
 * the last must name a key. Parts are lower-cased before lookup, so case does not matter. Both
 * lookups answer 0 for a name they do not know, which the parser turns into an error quoting the
 * text as it was written.
 */
#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "lv_shell/global_shortcuts.hpp"

namespace lv_shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::uint32_t modifier(const std::string& name) {
  if (name == "commandorcontrol" || name == "cmdorctrl" || name == "control" || name == "ctrl") return ControlMask;
  if (name == "alt" || name == "option") return Mod1Mask;
  if (name == "shift") return ShiftMask;
  if (name == "super" || name == "command" || name == "cmd" || name == "meta") return Mod4Mask;
  return 0;
}

std::uint32_t keysym(const std::string& name) {
  if (name.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(name[0]);
    // Letters, digits and the punctuation keys are their own (lower-case) keysyms.
    if (std::isalnum(c) || std::string_view(",.=-/;'[]\\`").find(static_cast<char>(c)) != std::string_view::npos) {
      return c;
    }
    return 0;
  }
  // A lone "f" was taken as a letter above, so at least one digit and at most two reach std::stoi,
  // which cannot overflow on them. "f5" gives XK_F1 + 4; "f0" and "f25" give 0.
  if (name.size() <= 3 && name[0] == 'f' && std::all_of(name.begin() + 1, name.end(), ::isdigit)) {
    const int number = std::stoi(name.substr(1));
    return number >= 1 && number <= 24 ? static_cast<std::uint32_t>(XK_F1 + number - 1) : 0;
  }
  static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 20> named{{
      {"space", XK_space},     {"enter", XK_Return},     {"return", XK_Return},   {"escape", XK_Escape},
      {"esc", XK_Escape},      {"tab", XK_Tab},          {"backspace", XK_BackSpace}, {"delete", XK_Delete},
      {"insert", XK_Insert},   {"home", XK_Home},        {"end", XK_End},         {"pageup", XK_Prior},
      {"pagedown", XK_Next},   {"up", XK_Up},            {"down", XK_Down},       {"left", XK_Left},
      {"right", XK_Right},     {"plus", XK_plus},        {"printscreen", XK_Print}, {"minus", XK_minus},
  }};
  for (const auto& [text, sym] : named) {
    if (name == text) return sym;
  }
  return 0;
}

}  // namespace

std::expected<Shortcut, std::string> parse_shortcut(std::string_view accelerator) {
  Shortcut shortcut;
  std::size_t start = 0;
  while (true) {
    // Every '+' separates, so the plus key has to be spelled "plus": "ctrl++" fails on an empty
    // modifier, while "ctrl+" and empty text fail for want of a key.
    const std::size_t end = accelerator.find('+', start);
    const std::string part = lower(accelerator.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) {
      if (part.empty()) return std::unexpected("accelerator \"" + std::string(accelerator) + "\" has no key");
      shortcut.key = keysym(part);
      if (shortcut.key == 0) {
        return std::unexpected("unknown key \"" + std::string(accelerator.substr(start)) + "\" in \"" +
                               std::string(accelerator) + "\"");
      }
      return shortcut;
    }
    const std::uint32_t mask = modifier(part);
    if (mask == 0) {
      return std::unexpected("unknown modifier \"" + std::string(accelerator.substr(start, end - start)) + "\" in \"" +
                             std::string(accelerator) + "\"");
    }
    // A modifier named twice changes nothing.
    shortcut.modifiers |= mask;
    start = end + 1;
  }
}

}  // namespace lv_shell
