#pragma once
// Pixels read off the X server as 8-bit RGBA rows, opaque (a screen has no transparency).

#include <X11/Xlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "lv_x11/monitors.hpp"

namespace lv_screencapture {

struct Shot {
  int width = 0, height = 0;
  std::size_t stride = 0;  // bytes from the start of one row to the next
  // Top row first; keeps alive the memory they lie in, which may be the server image they were read into.
  std::shared_ptr<const std::uint8_t> pixels;

  const std::uint8_t* row(int y) const { return pixels.get() + std::size_t(y) * stride; }
};

// That rectangle of `drawable`, whose pixels follow `visual`; none when the server refuses it.
std::optional<Shot> grab(Display* display, Drawable drawable, Visual* visual, const lv_x11::Rect& area);

// That rectangle of the screen, clipped to the root window; none when nothing of it is on screen.
std::optional<Shot> grab_screen(Display* display, lv_x11::Rect area);

// The pixels of `area` of an image the server gave, which must lie inside it, copied.
Shot from_image(XImage* image, Visual* visual, const lv_x11::Rect& area);

// Written fast rather than small: the file lives only until the app has read it. Never over an
// existing file; a file it began and could not finish is removed.
bool write_png(const Shot& shot, const std::filesystem::path& file);

}  // namespace lv_screencapture
