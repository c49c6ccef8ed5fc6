/*
 * Takes the X pointer and keyboard together, retrying until both are held, gives them back on
 * destruction, and tells whether a key event is Escape.
 */
#include "input_grab.hpp"

#include <X11/cursorfont.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <unistd.h>

namespace lv_screencapture {

InputGrab::InputGrab(Display* display, Window window, unsigned int events)
    : display_(display), cursor_(XCreateFontCursor(display, XC_crosshair)) {
  // Up to 100 tries with 20 ms between them, about two seconds in all; after that held_ stays
  // false.
  for (int attempt = 0; attempt < 100 && !held_; ++attempt) {
    const bool pointer = XGrabPointer(display, window, False, events, GrabModeAsync, GrabModeAsync, None, cursor_,
                                      CurrentTime) == GrabSuccess;
    const bool keyboard =
        pointer && XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    held_ = pointer && keyboard;
    if (!held_) {
      // A pointer won without the keyboard is let go, so no half grab lasts through the wait.
      if (pointer) XUngrabPointer(display, CurrentTime);
      ::usleep(20'000);
    }
  }
}

InputGrab::~InputGrab() {
  if (held_) {
    XUngrabKeyboard(display_, CurrentTime);
    XUngrabPointer(display_, CurrentTime);
  }
  XFreeCursor(display_, cursor_);
  XSync(display_, False);
}

bool is_escape(Display* display, const XKeyEvent& key) {
  // Group 0, level 0 is the key's plain symbol, whatever modifiers are down.
  return XkbKeycodeToKeysym(display, KeyCode(key.keycode), 0, 0) == XK_Escape;
}

}  // namespace lv_screencapture
