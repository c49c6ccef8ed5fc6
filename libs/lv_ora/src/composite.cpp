#include "lv_ora/composite.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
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

// What covers one column of a row so far: nothing, a single pixel of a layer at full opacity, or a blend
// held in the accumulator.
constexpr std::uint8_t kBlended[4] = {};

// A column is blended only once a second layer meets it, or a dimmed one: a lone pixel at full opacity
// comes out of the formula as itself, so it is copied instead (the bytes are the same, checked for every
// value and alpha). The accumulator then still sees the same blends in the same order.
struct RowState {
  std::vector<Premultiplied> blend;
  std::vector<const std::uint8_t*> cover;
  explicit RowState(std::size_t width) : blend(width), cover(width) {}
};

// The row `r` of the composite into `target`.
void composite_row(std::uint32_t r, RowState& row, std::span<const Layer> layers, std::int64_t origin_x,
                   std::int64_t origin_y, std::uint8_t* target) {
  const auto width = static_cast<std::int64_t>(row.cover.size());
  std::fill(row.cover.begin(), row.cover.end(), nullptr);
  for (const Layer& layer : layers) {
    // A layer whose buffer does not hold its pixels is left out rather than read past its end.
    if (!layer.visible || !(layer.opacity > 0.0f) || !layer.pixels.holds_its_pixels()) continue;
    const std::int64_t ly = origin_y + r - layer.y;
    if (ly < 0 || ly >= std::int64_t{layer.pixels.height}) continue;
    const std::int64_t left = layer.x - origin_x;
    const std::int64_t start = std::max<std::int64_t>(left, 0);
    const std::int64_t end = std::min<std::int64_t>(left + layer.pixels.width, width);
    if (end <= start) continue;
    const float opacity = std::min(layer.opacity, 1.0f);
    const bool whole = opacity == 1.0f;
    const std::uint8_t* source =
        layer.pixels.rgba.data() + (static_cast<std::size_t>(ly) * layer.pixels.width + (start - left)) * 4;
    for (std::int64_t c = start; c < end; ++c, source += 4) {
      if (source[3] == 0) continue;  // adds nothing at any opacity
      const std::uint8_t*& cover = row.cover[c];
      if (cover == nullptr && whole) {
        cover = source;
        continue;
      }
      if (cover != kBlended) {
        row.blend[c] = Premultiplied{};
        if (cover != nullptr) blend_pixel(row.blend[c], cover, 1.0f, Blend::Normal);
        cover = kBlended;
      }
      blend_pixel(row.blend[c], source, opacity, layer.blend);
    }
  }
  for (std::int64_t c = 0; c < width; ++c, target += 4) {
    const std::uint8_t* cover = row.cover[c];
    if (cover == kBlended) {
      store_straight(row.blend[c], target);
    } else if (cover != nullptr) {
      std::memcpy(target, cover, 4);
    } else {
      std::memset(target, 0, 4);
    }
  }
}

}  // namespace

// Rows depend on nothing but the layers: blocks of them are composited side by side.
lv_engine::Raster composite_layers(std::uint32_t width, std::uint32_t height, std::span<const Layer> layers,
                                   std::int64_t origin_x, std::int64_t origin_y) {
  const std::size_t bytes = std::size_t{width} * height * 4;
  lv_engine::Raster out{width, height, lv_base::zeroed_buffer(bytes)};
  if (width == 0 || height == 0) return out;
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, height, 16), [&](const auto& rows) {
    RowState row(width);
    for (std::uint32_t r = rows.begin(); r != rows.end(); ++r)
      composite_row(r, row, layers, origin_x, origin_y, out.rgba.data() + std::size_t{r} * width * 4);
  });
  return out;
}

lv_engine::Raster composite(const Document& document) {
  return composite_layers(document.width, document.height, document.layers, 0, 0);
}

}  // namespace lv_ora
