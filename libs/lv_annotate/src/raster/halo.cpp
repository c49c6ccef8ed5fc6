#include "halo.hpp"

#include <cmath>
#include <numbers>

namespace lv_annotate::raster {

Pixmap halo_silhouette(const Pixmap& bitmap, model::Color color, float radius) {
  Pixmap recoloured = bitmap;
  for (std::size_t i = 0; i < recoloured.data.size(); i += 4) {
    const unsigned a = recoloured.data[i + 3];
    recoloured.data[i] = static_cast<std::uint8_t>((color.r * a + 127) / 255);
    recoloured.data[i + 1] = static_cast<std::uint8_t>((color.g * a + 127) / 255);
    recoloured.data[i + 2] = static_cast<std::uint8_t>((color.b * a + 127) / 255);
  }
  Pixmap ring = Pixmap::transparent(bitmap.width, bitmap.height);
  // Sixteen copies around a circle grow the shape in every direction.
  constexpr int kSteps = 16;
  for (int i = 0; i < kSteps; ++i) {
    const double angle = i * 2 * std::numbers::pi / kSteps;
    const Transform offset = Transform::translate(static_cast<float>(std::cos(angle) * radius),
                                                  static_cast<float>(std::sin(angle) * radius));
    draw_pixmap(ring, recoloured, offset, 1.0f, Sampling::bilinear);
  }
  draw_pixmap(ring, recoloured, Transform{}, 1.0f, Sampling::nearest);
  return ring;
}

}  // namespace lv_annotate::raster
