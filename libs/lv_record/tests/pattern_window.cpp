// A test scene for real takes: a window over the whole root showing a black and white checkerboard of
// 32-pixel cells laid on root coordinates, so that any pixel of a recording tells where it came from,
// and a red 32-pixel square that moves 300 pixels a second along a grey band, so that its frames tell
// when they were taken. Prints "ready" once everything is drawn.
//   lv-record-test-pattern BAND_X BAND_Y BAND_WIDTH

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kCell = 32;

unsigned long colour(Display* display, const char* name) {
  XColor exact, screen;
  XAllocNamedColor(display, DefaultColormap(display, DefaultScreen(display)), name, &screen, &exact);
  return screen.pixel;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int band_x = std::atoi(argv[1]), band_y = std::atoi(argv[2]), band_w = std::atoi(argv[3]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const int screen = DefaultScreen(display);
  const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display, screen);
  const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, unsigned(width), unsigned(height), 0,
                                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                      &attributes);
  XSelectInput(display, window, ExposureMask);
  XMapRaised(display, window);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == Expose) break;
  }
  const GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, WhitePixel(display, screen));
  for (int y = 0; y < height; y += kCell)
    for (int x = (y / kCell) % 2 == 0 ? 0 : kCell; x < width; x += 2 * kCell)
      XFillRectangle(display, window, gc, x, y, kCell, kCell);
  const unsigned long grey = colour(display, "grey50"), red = colour(display, "red");
  XSetForeground(display, gc, grey);
  XFillRectangle(display, window, gc, band_x, band_y, unsigned(band_w), kCell);
  XSync(display, False);
  std::puts("ready");
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  int drawn = -1;
  for (;;) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int x = band_x + int(ms * 0.3) % (band_w - kCell);
    if (x != drawn) {
      if (drawn >= 0) {
        XSetForeground(display, gc, grey);
        XFillRectangle(display, window, gc, drawn, band_y, kCell, kCell);
      }
      XSetForeground(display, gc, red);
      XFillRectangle(display, window, gc, x, band_y, kCell, kCell);
      XFlush(display);
      drawn = x;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
}
