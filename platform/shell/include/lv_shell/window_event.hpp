#pragma once
// What happens to a window, as the shell reports it to the window-event handler on the UI thread.

#include <string>

namespace lv_shell {

enum class WindowEventKind {
  moved,
  focused,             // the window became the active one
  scale_changed,       // the window moved to a screen of another scale factor
  full_screen_changed, // `full_screen` tells the new state
  page_replaced,       // the window started loading a page anew; it listens to nothing until it says so
  destroyed,
};

struct WindowEvent {
  std::string label;
  WindowEventKind kind;
  bool full_screen = false;
};

}  // namespace lv_shell
