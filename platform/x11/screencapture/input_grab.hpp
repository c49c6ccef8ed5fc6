#pragma once
// The pointer and keyboard taken for a selection, so that the click or drag reaches us and not the
// window under it; released when the selection ends.

#include <X11/Xlib.h>

namespace lv_screencapture {

class InputGrab {
 public:
  // Tries for a while: the window manager may hold a grab of its own for a moment.
  InputGrab(Display* display, Window window, unsigned int events);
  ~InputGrab();
  InputGrab(const InputGrab&) = delete;
  InputGrab& operator=(const InputGrab&) = delete;
  bool held() const { return held_; }

 private:
  Display* display_;
  Cursor cursor_;
  bool held_ = false;
};

// True for the Escape key.
bool is_escape(Display* display, const XKeyEvent& key);

}  // namespace lv_screencapture
