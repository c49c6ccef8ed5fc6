#pragma once
// Known pictures on a real X server for the screen-grab tests: windows of flat colours (painted by
// the server itself, so no drawing code can be wrong), the helper run as the app runs it, input sent
// through xdotool, and PNG files read back.

// GoogleTest first: Xlib defines None, Bool and Status as macros.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "lv_base/child_process.hpp"

extern char** environ;

namespace lv_x11::test {

using namespace std::chrono_literals;

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};
inline std::ostream& operator<<(std::ostream& out, const Colour& c) {
  return out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

struct Png {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  Colour at(int x, int y) const {
    const std::size_t i = (std::size_t(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

inline std::optional<Png> read_png(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Png png{int(image.width), int(image.height), std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr)) return std::nullopt;
  return png;
}

class Scene {
 public:
  Scene() : display_(XOpenDisplay(nullptr)) {}
  ~Scene() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Display* display() const { return display_; }
  int width() const { return DisplayWidth(display_, DefaultScreen(display_)); }
  int height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

  void paint_root(Colour c) {
    XSetWindowBackground(display_, DefaultRootWindow(display_), pixel(c));
    XClearWindow(display_, DefaultRootWindow(display_));
    XSync(display_, False);
  }

  // A window at (x, y) of `left` with its right half `right`; `managed` lets the window manager frame
  // it, otherwise it stays exactly where it is put.
  Window window(int x, int y, int w, int h, Colour left, Colour right, bool managed) {
    XSetWindowAttributes set{};
    set.background_pixel = pixel(left);
    set.override_redirect = managed ? False : True;
    const Window window = XCreateWindow(display_, DefaultRootWindow(display_), x, y, unsigned(w), unsigned(h), 0,
                                        CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixel | CWOverrideRedirect, &set);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = w;
    hints.height = h;
    XSetWMNormalHints(display_, window, &hints);
    XSetWindowAttributes half{};
    half.background_pixel = pixel(right);
    const Window half_window = XCreateWindow(display_, window, w / 2, 0, unsigned(w - w / 2), unsigned(h), 0,
                                             CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &half);
    XMapWindow(display_, half_window);
    XMapRaised(display_, window);
    XSync(display_, False);
    for (int i = 1; i < 3000 && !viewable(window); ++i) {
      std::this_thread::sleep_for(10ms);
      // A window manager that is still starting may drop the request: ask again now and then.
      if (i % 100 == 0) XMapRaised(display_, window), XSync(display_, False);
    }
    if (managed) wait_until_framed(window);
    else std::this_thread::sleep_for(50ms);
    return window;
  }

  // The window manager places and frames a window in its own time, slowly on a loaded machine: wait
  // until it has taken the window into its frame and the window has stopped moving.
  void wait_until_framed(Window window) const {
    // A window mapped before the window manager took charge is shown at once, then taken into a frame
    // that shows some time later: it is there once framed and viewable again.
    for (int i = 0; i < 1000 && (parent_of(window) == DefaultRootWindow(display_) || !viewable(window)); ++i) {
      std::this_thread::sleep_for(10ms);
    }
    auto at = origin(window);
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(100ms);
      const auto now = origin(window);
      if (now == at) break;
      at = now;
    }
  }

  Window parent_of(Window window) const {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    return parent;
  }

  bool is_child_of_root(Window window) const {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return false;
    const bool found = std::find(children, children + count, window) != children + count;
    if (children) XFree(children);
    return found;
  }

  // Where the window's content starts on the screen.
  std::pair<int, int> origin(Window window) const {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
  }

  // True once someone else holds the pointer: the helper is waiting for the user.
  bool pointer_taken_by_another() const {
    const int result = XGrabPointer(display_, DefaultRootWindow(display_), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
    return result == AlreadyGrabbed;
  }
  void wait_for_the_helper_to_grab() const {
    for (int i = 0; i < 1000 && !pointer_taken_by_another(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(pointer_taken_by_another()) << "the helper never took the pointer";
  }

 private:
  unsigned long pixel(Colour c) const { return (static_cast<unsigned long>(c.r) << 16) | (static_cast<unsigned long>(c.g) << 8) | c.b; }
  bool viewable(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
  }
  Display* display_;
};

// Openbox on the test's display, managing windows once this returns; `pid` is for `stop`.
inline void start_openbox(pid_t& pid) {
  char program[] = "/usr/bin/openbox";
  char* argv[] = {program, nullptr};
  ASSERT_EQ(::posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
  Scene probe;
  const Atom check = XInternAtom(probe.display(), "_NET_SUPPORTING_WM_CHECK", False);
  for (int i = 0; i < 500; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(probe.display(), DefaultRootWindow(probe.display()), check, 0, 1, False, XA_WINDOW, &type,
                       &format, &items, &after, &data);
    if (data != nullptr) XFree(data);
    if (items == 1) break;
    std::this_thread::sleep_for(10ms);
  }
  // Openbox names itself before it manages windows: the first one it frames shows it is ready.
  constexpr Colour kGrey{64, 64, 64};
  const Window first = probe.window(0, 0, 50, 50, kGrey, kGrey, true);
  XWindowAttributes attributes{};
  XGetWindowAttributes(probe.display(), first, &attributes);
  ASSERT_EQ(attributes.map_state, IsViewable) << "openbox does not manage windows";
  const Window frame = probe.parent_of(first);
  XDestroyWindow(probe.display(), first);
  XSync(probe.display(), False);
  // Its frame goes in openbox's own time; until then it would show in the tests' first pictures.
  for (int i = 0; i < 500 && probe.is_child_of_root(frame); ++i) std::this_thread::sleep_for(10ms);
}

// Ends a child of the test and waits for it.
inline void stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  pid = 0;
}

inline lv_base::ChildOutcome run(const std::filesystem::path& program, std::vector<std::string> args) {
  auto outcome = lv_base::run_child({.program = program, .arguments = std::move(args), .max_output = 1 << 16,
                                     .time_limit = std::chrono::seconds(60)});
  EXPECT_TRUE(outcome) << outcome.error().message;
  return outcome ? *outcome : lv_base::ChildOutcome{};
}

inline void xdotool(std::vector<std::string> args) {
  const auto outcome = run("/usr/bin/xdotool", std::move(args));
  EXPECT_EQ(outcome.end, lv_base::ChildOutcome::End::exited);
  EXPECT_EQ(outcome.status, 0);
}

// The helper started as the app starts it, still running while the test plays the user.
inline std::future<lv_base::ChildOutcome> start_helper(std::vector<std::string> args) {
  return std::async(std::launch::async, [args] { return run(LV_SCREENCAPTURE, args); });
}

}  // namespace lv_x11::test
