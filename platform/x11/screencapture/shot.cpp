#include "shot.hpp"

#include <X11/Xutil.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace lv_screencapture {
namespace {

// The 8-bit value of the channel under `mask` in `pixel`.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long max = mask >> shift;
  return std::uint8_t(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

Shot from_image(XImage* image, Visual* visual, const lv_x11::Rect& area) {
  Shot shot{area.width, area.height, std::vector<std::uint8_t>(std::size_t(area.width) * area.height * 3)};
  const unsigned long r = visual->red_mask, g = visual->green_mask, b = visual->blue_mask;
  const bool common = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && r == 0xff0000 &&
                      g == 0xff00 && b == 0xff;
  for (int y = 0; y < shot.height; ++y) {
    std::uint8_t* out = shot.rgb.data() + std::size_t(y) * shot.width * 3;
    if (common) {
      // Memory order B, G, R, X: the layout of nearly every X server today.
      const auto* in = reinterpret_cast<const std::uint8_t*>(image->data) +
                       std::size_t(area.y + y) * image->bytes_per_line + std::size_t(area.x) * 4;
      for (int x = 0; x < shot.width; ++x, in += 4, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
      continue;
    }
    for (int x = 0; x < shot.width; ++x, out += 3) {
      const unsigned long pixel = XGetPixel(image, area.x + x, area.y + y);
      out[0] = channel(pixel, r);
      out[1] = channel(pixel, g);
      out[2] = channel(pixel, b);
    }
  }
  return shot;
}

std::optional<Shot> grab(Display* display, Drawable drawable, Visual* visual, const lv_x11::Rect& area) {
  XImage* image = XGetImage(display, drawable, area.x, area.y, unsigned(area.width), unsigned(area.height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  Shot shot = from_image(image, visual, {0, 0, area.width, area.height});
  XDestroyImage(image);
  return shot;
}

std::optional<Shot> grab_screen(Display* display, lv_x11::Rect area) {
  const int screen = DefaultScreen(display);
  const int right = std::min(area.x + area.width, DisplayWidth(display, screen));
  const int bottom = std::min(area.y + area.height, DisplayHeight(display, screen));
  area.x = std::max(area.x, 0);
  area.y = std::max(area.y, 0);
  area.width = right - area.x;
  area.height = bottom - area.y;
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return grab(display, DefaultRootWindow(display), DefaultVisual(display, screen), area);
}

bool write_png(const Shot& shot, const std::filesystem::path& file) {
  std::FILE* out = std::fopen(file.c_str(), "wbx");
  if (out == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  volatile bool written = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, out);
    // The file only carries the picture to the app, which reads it at once and deletes it: deflating it
    // would cost both sides more than the bytes it saves on the way.
    png_set_compression_level(png, Z_NO_COMPRESSION);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(shot.width), png_uint_32(shot.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < shot.height; ++y) {
      png_write_row(png, shot.rgb.data() + std::size_t(y) * shot.width * 3);
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  const bool closed = std::fclose(out) == 0;
  // Only a file we made ourselves is taken away again: a half-written one must not pass for a capture.
  if (!closed || !written) std::remove(file.c_str());
  return closed && written;
}

}  // namespace lv_screencapture
