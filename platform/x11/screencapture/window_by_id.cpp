#include <X11/extensions/Xcomposite.h>
#include <unistd.h>

#include "modes.hpp"
#include "refusals.hpp"

namespace lv_screencapture {
namespace {

// How long a redirected window's clients get to paint what was covered before we read it.
constexpr useconds_t kRepaintTime = 150'000;

}  // namespace

std::optional<Shot> window_by_id(Display* display, Window window) {
  int event_base = 0, error_base = 0;
  if (!XCompositeQueryExtension(display, &event_base, &error_base)) return std::nullopt;
  // The server's answer to a window that is gone or unmapped is an error, which must not end us.
  Refusals refusals(display);
  XWindowAttributes attributes{};
  std::optional<Shot> shot;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
    // Redirected, the window keeps all of its pixels in a pixmap of its own, covered or not.
    XCompositeRedirectWindow(display, window, CompositeRedirectAutomatic);
    XSync(display, False);
    ::usleep(kRepaintTime);
    const Pixmap pixmap = XCompositeNameWindowPixmap(display, window);
    if (!refusals.any()) {
      // The pixmap includes the border; the window's content starts inside it.
      const int border = attributes.border_width;
      shot = grab(display, pixmap, attributes.visual, {border, border, attributes.width, attributes.height});
      XFreePixmap(display, pixmap);
    }
    XCompositeUnredirectWindow(display, window, CompositeRedirectAutomatic);
    XSync(display, False);
  }
  if (refusals.any()) return std::nullopt;
  return shot;
}

}  // namespace lv_screencapture
