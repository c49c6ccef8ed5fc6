#pragma once
// Pictures of known text, drawn with cairo in DejaVu Sans, dark on a light background, and where each
// word's ink landed: what a recogniser is checked against.

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lv_edit/raster.hpp"

namespace lv_edit::testing {

struct TextRun {
  double x = 0;         // left end of the pen
  double baseline = 0;  // y of the baseline
  double size = 0;      // em height in pixels
  std::string text;     // words separated by single spaces
};

struct DrawnWord {
  std::string text;
  double x = 0, y = 0, w = 0, h = 0;  // the ink box
};

struct DrawnText {
  RgbaRaster picture;
  std::vector<DrawnWord> words;  // run by run, left to right
};

inline DrawnText draw_text(std::uint32_t width, std::uint32_t height, const std::vector<TextRun>& runs) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)),
      cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  cairo_set_source_rgb(cr.get(), 0.96, 0.96, 0.95);
  cairo_paint(cr.get());
  cairo_set_source_rgb(cr.get(), 0.1, 0.1, 0.12);
  cairo_select_font_face(cr.get(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

  DrawnText drawn;
  for (const TextRun& run : runs) {
    cairo_set_font_size(cr.get(), run.size);
    cairo_text_extents_t space;
    cairo_text_extents(cr.get(), " ", &space);
    double pen = run.x;
    std::size_t start = 0;
    while (start <= run.text.size()) {
      std::size_t end = run.text.find(' ', start);
      if (end == std::string::npos) end = run.text.size();
      const std::string word = run.text.substr(start, end - start);
      cairo_text_extents_t ink;
      cairo_text_extents(cr.get(), word.c_str(), &ink);
      cairo_move_to(cr.get(), pen, run.baseline);
      cairo_show_text(cr.get(), word.c_str());
      drawn.words.push_back({word, pen + ink.x_bearing, run.baseline + ink.y_bearing, ink.width, ink.height});
      pen += ink.x_advance + space.x_advance;
      start = end + 1;
    }
  }
  cairo_surface_flush(surface.get());

  // Cairo keeps native-endian premultiplied ARGB words; the background is opaque, so every pixel is too.
  drawn.picture = RgbaRaster{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = drawn.picture.rgba.data() + (std::size_t{y} * width + x) * 4;
      p[0] = static_cast<std::uint8_t>(row[x] >> 16);
      p[1] = static_cast<std::uint8_t>(row[x] >> 8);
      p[2] = static_cast<std::uint8_t>(row[x]);
      p[3] = static_cast<std::uint8_t>(row[x] >> 24);
    }
  }
  return drawn;
}

}  // namespace lv_edit::testing
