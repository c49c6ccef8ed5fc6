#include "halo.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "planes.hpp"

namespace lv_annotate::raster {

Pixmap halo_silhouette(const Pixmap& bitmap, model::Color color, float radius) {
  // Every channel of the recoloured copy follows from its alpha: a colour value of 255 gives the alpha
  // itself and 0 gives nothing, so only the other distinct values need planes of their own.
  Planes recoloured = Planes::alpha_of(bitmap);
  std::array<std::optional<std::size_t>, 3> plane_of;
  const std::array<std::uint8_t, 3> values{color.r, color.g, color.b};
  for (std::size_t c = 0; c < values.size(); ++c) {
    const unsigned v = values[c];
    if (v == 0) continue;
    if (v == 255) {
      plane_of[c] = 0;
      continue;
    }
    for (std::size_t earlier = 0; earlier < c; ++earlier) {
      if (values[earlier] == v) plane_of[c] = plane_of[earlier];
    }
    if (plane_of[c]) continue;
    const std::vector<std::uint8_t>& alpha = recoloured.channels[0];
    std::vector<std::uint8_t> plane(alpha.size());
    for (std::size_t i = 0; i < plane.size(); ++i)
      plane[i] = static_cast<std::uint8_t>((v * alpha[i] + 127) / 255);
    plane_of[c] = recoloured.channels.size();
    recoloured.channels.push_back(std::move(plane));
  }

  // Sixteen copies around a circle grow the shape in every direction; the last, unmoved, is the shape.
  constexpr int kSteps = 16;
  std::array<Vec2, kSteps + 1> offsets{};
  for (int i = 0; i < kSteps; ++i) {
    const double angle = i * 2 * std::numbers::pi / kSteps;
    offsets[i] = {static_cast<float>(std::cos(angle) * radius), static_cast<float>(std::sin(angle) * radius)};
  }
  Planes ring = Planes::transparent(bitmap.width, bitmap.height, recoloured.channels.size());
  draw_moved(ring, recoloured, offsets);

  Pixmap silhouette = Pixmap::transparent(bitmap.width, bitmap.height);
  for (std::size_t c = 0; c < plane_of.size(); ++c) {
    if (!plane_of[c]) continue;
    const std::vector<std::uint8_t>& plane = ring.channels[*plane_of[c]];
    for (std::size_t i = 0; i < plane.size(); ++i) silhouette.data[i * 4 + c] = plane[i];
  }
  const std::vector<std::uint8_t>& ring_alpha = ring.channels[0];
  for (std::size_t i = 0; i < ring_alpha.size(); ++i) silhouette.data[i * 4 + 3] = ring_alpha[i];
  return silhouette;
}

}  // namespace lv_annotate::raster
