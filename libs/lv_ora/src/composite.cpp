#include "lv_ora/composite.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "lv_base/large_buffer.hpp"
#include "premultiplied.hpp"

namespace lv_ora {
namespace {

float blend_channel(Blend mode, float backdrop, float source) {
  switch (mode) {
    case Blend::Multiply: return backdrop * source;
    case Blend::Screen: return backdrop + source - backdrop * source;
    case Blend::Normal: break;
  }
  return source;
}

// Source-over with a separable blend function, on premultiplied values.
void blend_pixel(Premultiplied& entry, const std::uint8_t* pixel, float opacity, Blend mode) {
  const float as = kUnit[pixel[3]] * opacity;
  if (!(as > 0.0f)) return;
  const float cs[3] = {kUnit[pixel[0]], kUnit[pixel[1]], kUnit[pixel[2]]};
  const float ab = entry.a;
  float* cb[3] = {&entry.r, &entry.g, &entry.b};
  if (!(ab > 0.0f)) {
    for (int k = 0; k < 3; ++k) *cb[k] = as * cs[k];
  } else if (mode == Blend::Normal) {
    for (int k = 0; k < 3; ++k) *cb[k] = (1.0f - as) * *cb[k] + as * cs[k];
  } else {
    for (int k = 0; k < 3; ++k) {
      const float straight = std::clamp(*cb[k] / ab, 0.0f, 1.0f);
      *cb[k] =
          (1.0f - as) * *cb[k] + (1.0f - ab) * as * cs[k] + as * ab * blend_channel(mode, straight, cs[k]);
    }
  }
  entry.a = as + ab * (1.0f - as);
}

// The row `r` of the composite into `target`, accumulated in `row` (one entry per column).
void composite_row(std::uint32_t r, std::span<Premultiplied> row, std::span<const Layer> layers,
                   std::int64_t origin_x, std::int64_t origin_y, std::uint8_t* target) {
  const auto width = static_cast<std::int64_t>(row.size());
  std::fill(row.begin(), row.end(), Premultiplied{});
  for (const Layer& layer : layers) {
    if (!layer.visible || !(layer.opacity > 0.0f) || !holds_its_pixels(layer.pixels)) continue;
    const std::int64_t ly = origin_y + r - layer.y;
    if (ly < 0 || ly >= std::int64_t{layer.pixels.height}) continue;
    const std::int64_t left = layer.x - origin_x;
    const std::int64_t start = std::max<std::int64_t>(left, 0);
    const std::int64_t end = std::min<std::int64_t>(left + layer.pixels.width, width);
    if (end <= start) continue;
    const float opacity = std::min(layer.opacity, 1.0f);
    const std::uint8_t* source =
        layer.pixels.rgba.data() + (static_cast<std::size_t>(ly) * layer.pixels.width + (start - left)) * 4;
    for (std::int64_t c = start; c < end; ++c, source += 4) blend_pixel(row[c], source, opacity, layer.blend);
  }
  for (std::size_t c = 0; c < row.size(); ++c) store_straight(row[c], target + c * 4);
}

}  // namespace

// Rows depend on nothing but the layers: blocks of them are composited side by side.
lv_engine::Raster composite_layers(std::uint32_t width, std::uint32_t height, std::span<const Layer> layers,
                                   std::int64_t origin_x, std::int64_t origin_y) {
  const std::size_t bytes = std::size_t{width} * height * 4;
  lv_engine::Raster out{width, height, lv_base::zeroed_buffer(bytes)};
  if (width == 0 || height == 0) return out;
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, height, 16), [&](const auto& rows) {
    std::vector<Premultiplied> row(width);
    for (std::uint32_t r = rows.begin(); r != rows.end(); ++r)
      composite_row(r, row, layers, origin_x, origin_y, out.rgba.data() + std::size_t{r} * width * 4);
  });
  return out;
}

lv_engine::Raster composite(const Document& document) {
  return composite_layers(document.width, document.height, document.layers, 0, 0);
}

}  // namespace lv_ora
