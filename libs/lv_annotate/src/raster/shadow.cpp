#include "shadow.hpp"

#include <algorithm>
#include <cmath>

#include "canvas.hpp"

namespace lv_annotate::raster {
namespace {

// round(v), halves away from zero, held to a byte: for the non-negative values darkening gives, the same
// as std::round without its call into the maths library for every channel.
std::uint8_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;
  if (!(v < 255.0f)) return 255;
  const auto whole = static_cast<std::uint32_t>(v);
  return static_cast<std::uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

// 0.35 / 255: the darkening per unit of a bitmap's shadow plane.
constexpr float kBitmapShadowPerUnit = 0.0013725490f;

}  // namespace

std::vector<std::uint8_t> alpha_plane(const Pixmap& layer) {
  std::vector<std::uint8_t> plane(std::size_t{layer.width} * layer.height);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = layer.data[i * 4 + 3];
  return plane;
}

void darken(Pixmap& canvas, PixelBox box, std::span<const std::uint8_t> plane, float strength) {
  const std::uint32_t columns = box.x1 - box.x0;
  for (std::uint32_t row = 0; row < box.y1 - box.y0; ++row) {
    for (std::uint32_t column = 0; column < columns; ++column) {
      const std::uint8_t b = plane[std::size_t{row} * columns + column];
      if (b == 0) continue;
      const float coverage = strength * b;
      const float keep = 1 - coverage;
      std::uint8_t* p = canvas.pixel(box.x0 + column, box.y0 + row);
      for (int c = 0; c < 3; ++c) p[c] = to_byte(p[c] * keep);
      p[3] = to_byte(p[3] * keep + coverage * 255);
    }
  }
}

void Canvas::shadow_with(PixelBox box, const Pixmap& source, const Transform& placement, float distance) {
  if (box.area() > kMaxLayerPixels) {
    shadow_skipped = true;
    return;
  }
  Pixmap layer = Pixmap::transparent(box.x1 - box.x0, box.y1 - box.y0);
  draw_pixmap(layer, source, placement, 1.0f, Sampling::bilinear);
  std::vector<std::uint8_t> plane = alpha_plane(layer);
  blur_alpha(plane, layer.width, layer.height, distance * 0.5);
  marks.darken(box, std::move(plane), kBitmapShadowPerUnit);
}

}  // namespace lv_annotate::raster
