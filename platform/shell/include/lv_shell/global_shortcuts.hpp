#pragma once
// System-wide keyboard shortcuts: pressed in any application, reported to this one. Accelerators are
// texts such as "CommandOrControl+Shift+2": modifiers (CommandOrControl or CmdOrCtrl, Control or
// Ctrl, Alt or Option, Shift, Super, Command or Cmd or Meta) and one key (a letter, a digit, F1-F24,
// a named key or a punctuation mark), joined by "+", in any letter case. Command is the Super key
// here; CommandOrControl is Control.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lv_shell/error.hpp"

namespace lv_shell {

struct Shortcut {
  std::uint32_t modifiers = 0;  // X11 modifier mask bits
  std::uint32_t key = 0;        // X11 keysym, letters in lower case
  // Equal for two accelerators that name the same modifiers and key.
  std::uint64_t id() const { return (std::uint64_t{modifiers} << 32) | key; }
};

// The shortcut an accelerator names, or a text saying why it names none. Display-free.
std::expected<Shortcut, std::string> parse_shortcut(std::string_view accelerator);

enum class KeyState { pressed, released };

// The registered shortcuts of this application. UI thread only.
class ShortcutRegistry {
 public:
  using Handler = std::function<void(const Shortcut& fired, KeyState state)>;
  virtual ~ShortcutRegistry() = default;

  // Fails when this application registered the shortcut already, or another application holds it.
  virtual std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) = 0;
  virtual std::expected<void, std::string> unregister(const Shortcut& shortcut) = 0;
  virtual std::expected<void, std::string> unregister_all() = 0;
};

// Grabs keys on the root window of the X display over a connection of its own, watched from the UI
// thread's main loop; every press and release of a registered shortcut reaches `handler` there (a held
// key's repeats do not). Fails when the display cannot be opened.
std::expected<std::unique_ptr<ShortcutRegistry>, ShellError> open_global_shortcuts(ShortcutRegistry::Handler handler);

}  // namespace lv_shell
