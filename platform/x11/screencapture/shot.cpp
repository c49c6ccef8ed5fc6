#include "shot.hpp"

#include <X11/Xutil.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "server_image.hpp"

namespace lv_screencapture {
namespace {

// The 8-bit value of the channel under `mask` in `pixel`.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long max = mask >> shift;
  return std::uint8_t(((pixel & mask) >> shift) * 255 / max);
}

// Memory order B, G, R, X: the layout of nearly every X server today.
bool bgrx(const XImage* image, const Visual* visual) {
  return image->bits_per_pixel == 32 && image->byte_order == LSBFirst && visual->red_mask == 0xff0000 &&
         visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
}

// In place: each pixel is read whole, as one word, before it is written back.
void bgrx_to_rgba(std::uint8_t* row, int count) {
  for (int x = 0; x < count; ++x) {
    std::uint32_t p = 0;
    std::memcpy(&p, row + std::size_t(x) * 4, 4);
    if constexpr (std::endian::native == std::endian::little) {
      p = ((p >> 16) & 0xffu) | (p & 0xff00u) | ((p & 0xffu) << 16) | 0xff000000u;
    } else {
      p = ((p >> 16) & 0xff00u) | (p & 0xff0000u) | ((p & 0xff00u) << 16) | 0xffu;
    }
    std::memcpy(row + std::size_t(x) * 4, &p, 4);
  }
}

// The whole image as a shot, turned into RGBA where it lies when the server's layout allows: no second
// picture-sized buffer, and the pixels are touched once.
Shot whole_image(ServerImage server, Visual* visual) {
  XImage* image = server.image();
  if (!bgrx(image, visual)) return from_image(image, visual, {0, 0, image->width, image->height});
  auto* data = reinterpret_cast<std::uint8_t*>(image->data);
  for (int y = 0; y < image->height; ++y) {
    bgrx_to_rgba(data + std::size_t(y) * image->bytes_per_line, image->width);
  }
  const int width = image->width, height = image->height;
  const std::size_t stride = std::size_t(image->bytes_per_line);
  auto owner = std::make_shared<ServerImage>(std::move(server));
  return {width, height, stride, std::shared_ptr<const std::uint8_t>(owner, data)};
}

}  // namespace

Shot from_image(XImage* image, Visual* visual, const lv_x11::Rect& area) {
  const std::size_t stride = std::size_t(area.width) * 4;
  auto rgba = std::make_shared<std::vector<std::uint8_t>>(stride * area.height);
  const unsigned long r = visual->red_mask, g = visual->green_mask, b = visual->blue_mask;
  const bool common = bgrx(image, visual);
  for (int y = 0; y < area.height; ++y) {
    std::uint8_t* out = rgba->data() + std::size_t(y) * stride;
    if (common) {
      const auto* in = reinterpret_cast<const std::uint8_t*>(image->data) +
                       std::size_t(area.y + y) * image->bytes_per_line + std::size_t(area.x) * 4;
      std::memcpy(out, in, stride);
      bgrx_to_rgba(out, area.width);
      continue;
    }
    for (int x = 0; x < area.width; ++x, out += 4) {
      const unsigned long pixel = XGetPixel(image, area.x + x, area.y + y);
      out[0] = channel(pixel, r);
      out[1] = channel(pixel, g);
      out[2] = channel(pixel, b);
      out[3] = 0xff;
    }
  }
  const std::uint8_t* first = rgba->data();
  return {area.width, area.height, stride, std::shared_ptr<const std::uint8_t>(std::move(rgba), first)};
}

std::optional<Shot> grab(Display* display, Drawable drawable, Visual* visual, const lv_x11::Rect& area) {
  auto image = ServerImage::read(display, drawable, visual, area);
  if (!image) return std::nullopt;
  return whole_image(std::move(*image), visual);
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
    // RGBA as the app keeps pictures, so that it reads the rows as they are, without widening each one.
    png_set_IHDR(png, info, png_uint_32(shot.width), png_uint_32(shot.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < shot.height; ++y) png_write_row(png, shot.row(y));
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
