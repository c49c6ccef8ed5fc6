// Global shortcuts as passive key grabs on the X root window.
//
// The grabs use a connection of their own, so the toolkit's connection and its event handling stay
// out of it; that connection is watched from the UI thread's main loop rather than from a thread of its
// own, because everything the shortcut handler does (finding, showing and focusing a window) is UI
// thread work, and registrations come from the UI thread too: one thread touches the connection and
// no lock is needed.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "lv_shell/global_shortcuts.hpp"

namespace lv_shell {
namespace {

constexpr unsigned int shortcut_modifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Xlib reports errors to one handler for the whole process. While a grab is checked, ours notes the
// errors of our connection and hands the others on to the handler it replaced.
struct GrabCheck {
  Display* display = nullptr;
  int error = 0;
  XErrorHandler previous = nullptr;
};
GrabCheck* current_check = nullptr;  // UI thread only

int note_error(Display* display, XErrorEvent* event) {
  if (current_check && display == current_check->display) {
    if (current_check->error == 0) current_check->error = event->error_code;
    return 0;
  }
  return current_check && current_check->previous ? current_check->previous(display, event) : 0;
}

unsigned int numlock_mask(Display* display) {
  const KeyCode numlock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  unsigned int mask = 0;
  if (map && numlock != 0) {
    for (int index = 0; index < 8 * map->max_keypermod; ++index) {
      if (map->modifiermap[index] == numlock) mask = 1u << (index / map->max_keypermod);
    }
  }
  if (map) XFreeModifiermap(map);
  return mask;
}

class X11Shortcuts final : public ShortcutRegistry {
 public:
  X11Shortcuts(Display* display, Handler handler)
      : display_(display), root_(DefaultRootWindow(display)), numlock_(numlock_mask(display)), handler_(std::move(handler)) {
    // A held key then repeats as presses alone, without the releases between them.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    watch_ = g_unix_fd_add(ConnectionNumber(display_), G_IO_IN, on_readable, this);
  }

  ~X11Shortcuts() override {
    if (watch_) g_source_remove(watch_);
    if (idle_) g_source_remove(idle_);
    (void)unregister_all();
    XCloseDisplay(display_);
  }

  std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) override {
    if (find(shortcut.id()) != grabs_.end()) return std::unexpected(std::string("the shortcut is already registered"));
    const KeyCode code = XKeysymToKeycode(display_, shortcut.key);
    if (code == 0) return std::unexpected(std::string("the key is not on this keyboard"));
    GrabCheck check{display_, 0, nullptr};
    current_check = &check;
    check.previous = XSetErrorHandler(note_error);
    for (unsigned int extra : variants()) {
      XGrabKey(display_, code, shortcut.modifiers | extra, root_, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(display_, False);
    XSetErrorHandler(check.previous);
    current_check = nullptr;
    if (check.error != 0) {
      ungrab(code, shortcut.modifiers);
      XSync(display_, False);
      drain_later();
      if (check.error == BadAccess) return std::unexpected(std::string("the shortcut is held by another application"));
      return std::unexpected("the X server refused the grab (error " + std::to_string(check.error) + ")");
    }
    grabs_.push_back({shortcut, code});
    drain_later();
    return {};
  }

  std::expected<void, std::string> unregister(const Shortcut& shortcut) override {
    auto found = find(shortcut.id());
    if (found == grabs_.end()) return {};
    ungrab(found->code, found->shortcut.modifiers);
    held_.erase(found->shortcut.id());
    grabs_.erase(found);
    XSync(display_, False);
    drain_later();
    return {};
  }

  std::expected<void, std::string> unregister_all() override {
    for (const Grab& grab : grabs_) ungrab(grab.code, grab.shortcut.modifiers);
    grabs_.clear();
    held_.clear();
    XSync(display_, False);
    drain_later();
    return {};
  }

 private:
  struct Grab {
    Shortcut shortcut;
    KeyCode code;
  };

  // Caps Lock and Num Lock change a key event's state: each grab is made with and without them.
  std::array<unsigned int, 4> variants() const { return {0u, LockMask, numlock_, LockMask | numlock_}; }

  std::vector<Grab>::iterator find(std::uint64_t id) {
    return std::ranges::find_if(grabs_, [id](const Grab& grab) { return grab.shortcut.id() == id; });
  }

  void ungrab(KeyCode code, unsigned int modifiers) {
    for (unsigned int extra : variants()) XUngrabKey(display_, code, modifiers | extra, root_);
  }

  // Xlib may have read events while waiting for a reply: the socket no longer says so.
  void drain_later() {
    if (idle_) return;
    idle_ = g_idle_add(
        [](gpointer self) -> gboolean {
          auto* shortcuts = static_cast<X11Shortcuts*>(self);
          shortcuts->idle_ = 0;
          shortcuts->drain();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  static gboolean on_readable(int, GIOCondition, gpointer self) {
    static_cast<X11Shortcuts*>(self)->drain();
    return G_SOURCE_CONTINUE;
  }

  void drain() {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != KeyPress && event.type != KeyRelease) continue;
      const unsigned int modifiers = event.xkey.state & shortcut_modifiers;
      auto found = std::ranges::find_if(grabs_, [&](const Grab& grab) {
        return grab.code == event.xkey.keycode && grab.shortcut.modifiers == modifiers;
      });
      if (found == grabs_.end()) continue;
      const Shortcut fired = found->shortcut;
      if (event.type == KeyPress) {
        if (!held_.insert(fired.id()).second) continue;  // a repeat of a held key
        handler_(fired, KeyState::pressed);
      } else {
        held_.erase(fired.id());
        handler_(fired, KeyState::released);
      }
    }
  }

  Display* display_;
  ::Window root_;
  unsigned int numlock_;
  Handler handler_;
  std::vector<Grab> grabs_;
  std::set<std::uint64_t> held_;
  guint watch_ = 0;
  guint idle_ = 0;
};

}  // namespace

std::expected<std::unique_ptr<ShortcutRegistry>, ShellError> open_global_shortcuts(ShortcutRegistry::Handler handler) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::unexpected(ShellError{"cannot open the X display for global shortcuts"});
  return std::make_unique<X11Shortcuts>(display, std::move(handler));
}

}  // namespace lv_shell
