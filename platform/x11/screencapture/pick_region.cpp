/*
 * Freezes the screen as a picture, lets the user drag a rectangle over it and returns those
 * pixels. The root is read first, then an overlay showing that picture is mapped and input is
 * grabbed on it. One event loop repaints the overlay, moves the inverted outline and records the
 * two corners. Overlay and grab are gone before the result is cut from the picture, which outlives
 * both.
 */
#include <X11/Xutil.h>

#include <algorithm>

#include "input_grab.hpp"
#include "modes.hpp"
#include "server_image.hpp"

namespace lv_screencapture {
namespace {

// A borderless window over the whole root showing the still picture, so that the user drags over
// what will be saved, not over a screen that goes on changing.
class Overlay {
 public:
  Overlay(Display* display, XImage* still) : display_(display), still_(still) {
    XSetWindowAttributes set{};
    // Keeps the window manager from framing or placing it, so overlay, root and picture
    // coordinates coincide.
    set.override_redirect = True;
    set.background_pixmap = None;
    set.event_mask = ExposureMask | StructureNotifyMask;
    window_ = XCreateWindow(display, DefaultRootWindow(display), 0, 0, unsigned(still->width),
                            unsigned(still->height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixmap | CWEventMask, &set);
    XGCValues values{};
    values.function = GXinvert;
    values.subwindow_mode = IncludeInferiors;
    band_ = XCreateGC(display, window_, GCFunction | GCSubwindowMode, &values);
    copy_ = XCreateGC(display, window_, 0, nullptr);
    XMapRaised(display, window_);
    // X refuses a pointer grab on a window that is not viewable, so the constructor waits for the
    // map. Only structure events are taken here; the first Expose stays queued for the caller's
    // loop.
    for (XEvent event; XWindowEvent(display, window_, StructureNotifyMask, &event), event.type != MapNotify;) {
    }
  }
  ~Overlay() {
    XFreeGC(display_, band_);
    XFreeGC(display_, copy_);
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  Window window() const { return window_; }
  void paint(const XExposeEvent& exposed) {
    XPutImage(display_, window_, copy_, still_, exposed.x, exposed.y, exposed.x, exposed.y, unsigned(exposed.width),
              unsigned(exposed.height));
  }
  // Drawn by inverting, so drawing the same band again takes it away.
  void toggle_band(const lv_x11::Rect& band) {
    // XDrawRectangle reaches one pixel past the width it is given: a band 10 wide at x 100 passes
    // 9 and touches columns 100 to 109.
    if (band.width > 0 && band.height > 0)
      XDrawRectangle(display_, window_, band_, band.x, band.y, unsigned(band.width - 1), unsigned(band.height - 1));
  }

 private:
  Display* display_;
  XImage* still_;
  Window window_ = 0;
  GC band_{}, copy_{};
};

// Works for a drag in any direction: from (300, 200) to (120, 260) gives x 120, y 200, width 180,
// height 60.
lv_x11::Rect between(int x0, int y0, int x1, int y1) {
  return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

}  // namespace

std::optional<Shot> pick_region(Display* display) {
  const int screen = DefaultScreen(display);
  const lv_x11::Rect whole{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  Visual* visual = DefaultVisual(display, screen);
  // Must precede the overlay, which would otherwise be in the picture.
  const auto still = ServerImage::read(display, DefaultRootWindow(display), visual, whole);
  if (!still) return std::nullopt;
  XImage* still_image = still->image();
  std::optional<lv_x11::Rect> chosen;
  {
    Overlay overlay(display, still_image);
    InputGrab grab(display, overlay.window(), ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
    if (!grab.held()) return std::nullopt;
    std::optional<XButtonEvent> start;
    lv_x11::Rect band{};
    for (bool done = false; !done;) {
      XEvent event;
      XNextEvent(display, &event);
      switch (event.type) {
        case Expose:
          // An Expose may cover just part of the outline. Inverting again without first removing
          // it would erase the part outside the repainted rectangle.
          if (start) overlay.toggle_band(band);
          overlay.paint(event.xexpose);
          if (start) overlay.toggle_band(band);
          break;
        case KeyPress: done = is_escape(display, event.xkey); break;
        case ButtonPress:
          if (event.xbutton.button == Button1 && !start) start = event.xbutton;
          break;
        case MotionNotify:
          if (start) {
            overlay.toggle_band(band);
            band = between(start->x_root, start->y_root, event.xmotion.x_root, event.xmotion.y_root);
            overlay.toggle_band(band);
          }
          break;
        case ButtonRelease:
          // A release with no press seen here is ignored.
          if (start && event.xbutton.button == Button1) {
            chosen = between(start->x_root, start->y_root, event.xbutton.x_root, event.xbutton.y_root);
            done = true;
          }
          break;
      }
    }
  }
  if (!chosen || chosen->width <= 0 || chosen->height <= 0) return std::nullopt;
  // The still picture is the whole root, so the dragged rectangle is cut from it as it is.
  return from_image(still_image, visual, *chosen);
}

}  // namespace lv_screencapture
