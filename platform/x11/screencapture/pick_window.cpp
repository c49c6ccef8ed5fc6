#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "input_grab.hpp"
#include "modes.hpp"

namespace lv_screencapture {
namespace {

bool has_wm_state(Display* display, Window window) {
  const Atom wm_state = XInternAtom(display, "WM_STATE", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display, window, wm_state, 0, 0, False, AnyPropertyType, &type, &format,
                                        &items, &after, &data) == Success &&
                     type != None;
  if (data != nullptr) XFree(data);
  return found;
}

// The application's own window inside the frame the window manager put around it: the first window,
// topmost first and depth first, that carries WM_STATE.
std::optional<Window> client_in(Display* display, Window window) {
  if (has_wm_state(display, window)) return window;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = count; i-- > 0 && !found;) found = client_in(display, children[i]);
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

std::optional<Shot> pick_window(Display* display) {
  const Window root = DefaultRootWindow(display);
  Window chosen = None;
  {
    InputGrab grab(display, root, ButtonPressMask | ButtonReleaseMask);
    if (!grab.held()) return std::nullopt;
    for (bool done = false; !done;) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == KeyPress && is_escape(display, event.xkey)) return std::nullopt;
      if (event.type == ButtonPress && event.xbutton.button == Button1) chosen = event.xbutton.subwindow;
      // The release ends the click, so that it does not reach the window after the grab is gone.
      done = event.type == ButtonRelease && event.xbutton.button == Button1;
    }
  }
  if (chosen == None) return std::nullopt;  // the desktop itself
  // Without a window manager there is no frame: the clicked window is the client.
  const Window client = client_in(display, chosen).value_or(chosen);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, client, &attributes)) return std::nullopt;
  int x = 0, y = 0;
  Window ignored = 0;
  XTranslateCoordinates(display, client, root, 0, 0, &x, &y, &ignored);
  return grab_screen(display, {x, y, attributes.width, attributes.height});
}

}  // namespace lv_screencapture
