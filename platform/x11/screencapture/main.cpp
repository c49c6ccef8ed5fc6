// lv-screencapture: the app's screen-grab helper on X11. It takes the options of the system capture
// tool the app was first written against and writes one PNG file, or none when the user dismissed an
// interactive choice:
//   lv-screencapture -x -D N FILE      monitor N (from 1, in RandR's order) without interaction
//   lv-screencapture -x -m FILE        the main monitor
//   lv-screencapture -x -i -W -o FILE  the client area of the window the user clicks (Escape: no file)
//   lv-screencapture -x -i -s FILE     a rectangle dragged over a still screen (Escape, empty: no file)
//   lv-screencapture -x -o -l ID FILE  one window by id, also where it is covered
// -x (no sound) is accepted for the same command line: we never make a sound. Exit status 0 when the
// file was written, 1 when nothing was chosen, 2 for a command line it does not take, 3 when the
// screen could not be read or the file not written.

#include <X11/Xlib.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "lv_x11/monitors.hpp"
#include "modes.hpp"

namespace {

using lv_screencapture::Shot;

enum ExitCode { written = 0, nothing_chosen = 1, usage = 2, failed = 3 };

struct Options {
  bool interactive = false, window_mode = false, region_mode = false, main_monitor = false;
  unsigned long monitor = 0, window_id = 0;
  std::filesystem::path out;
};

bool number(std::string_view text, unsigned long& value, int base) {
  if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool parse(const std::vector<std::string_view>& args, Options& o) {
  if (args.empty()) return false;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "-x" || a == "-o") continue;
    if (a == "-i") {
      o.interactive = true;
    } else if (a == "-W") {
      o.window_mode = true;
    } else if (a == "-s") {
      o.region_mode = true;
    } else if (a == "-m") {
      o.main_monitor = true;
    } else if (a == "-D" && i + 2 < args.size()) {
      if (!number(args[++i], o.monitor, 10) || o.monitor == 0) return false;
    } else if (a == "-l" && i + 2 < args.size()) {
      const std::string_view id = args[++i];
      if (!number(id, o.window_id, id.starts_with("0x") ? 16 : 10) || o.window_id == 0) return false;
    } else {
      return false;
    }
  }
  o.out = args.back();
  const int modes = int(o.monitor != 0) + int(o.main_monitor) + int(o.window_id != 0) +
                    int(o.interactive && o.window_mode) + int(o.interactive && o.region_mode);
  return modes == 1 && (o.interactive == (o.window_mode || o.region_mode)) && !o.out.empty() &&
         o.out.string().front() != '-';
}

std::optional<Shot> monitor_shot(Display* display, const Options& o) {
  const auto monitors = lv_x11::monitors(display);
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (o.main_monitor ? monitors[i].main : i + 1 == o.monitor) return lv_screencapture::grab_screen(display, monitors[i].bounds);
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(std::vector<std::string_view>(argv + 1, argv + argc), options)) {
    std::fputs("usage: lv-screencapture -x (-D N | -m | -i -W -o | -i -s | -o -l ID) FILE\n", stderr);
    return usage;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("lv-screencapture: cannot open the X display\n", stderr);
    return failed;
  }
  std::optional<Shot> shot;
  if (options.window_mode) {
    shot = lv_screencapture::pick_window(display);
  } else if (options.region_mode) {
    shot = lv_screencapture::pick_region(display);
  } else if (options.window_id != 0) {
    shot = lv_screencapture::window_by_id(display, Window(options.window_id));
  } else {
    shot = monitor_shot(display, options);
  }
  XCloseDisplay(display);
  if (!shot) return options.interactive ? nothing_chosen : failed;
  if (!lv_screencapture::write_png(*shot, options.out)) {
    std::perror("lv-screencapture: cannot write the picture");
    return failed;
  }
  return written;
}
