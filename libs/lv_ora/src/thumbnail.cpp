/*
 * Shrinks a picture to fit a square of 256 pixels by averaging the source area under each target
 * pixel. The weights for columns and rows are worked out once; each target row is then gathered
 * from its source rows at full width, and reduced across its columns. Sums stay premultiplied
 * until `store_straight` writes the pixel.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "lv_ora/composite.hpp"
#include "premultiplied.hpp"

namespace lv_ora {
namespace {

constexpr std::uint32_t kSide = 256;

// The source span that one target pixel covers along an axis, with each source pixel's share.
struct Span {
  // weights[k] belongs to source pixel first + k.
  std::size_t first = 0;
  std::vector<float> weights;
};

// Box weights for reducing `source` pixels to `target` pixels, `scale` source pixels apiece.
std::vector<Span> axis_weights(std::uint32_t target, std::uint32_t source, double scale) {
  std::vector<Span> spans(target);
  for (std::uint32_t d = 0; d < target; ++d) {
    // For 5 pixels reduced to 2, `scale` is 2.5: the first target covers 0 to 2.5 with weights 1,
    // 1, 0.5, stored as 0.4, 0.4, 0.2, and the second covers 2.5 to 5 with 0.2, 0.4, 0.4. The
    // middle pixel is shared.
    const double start = d * scale;
    const double end = std::min((d + 1) * scale, double(source));
    const std::size_t first = start > 0 ? static_cast<std::size_t>(std::floor(start)) : 0;
    std::size_t last = static_cast<std::size_t>(std::ceil(std::max(end, 0.0)));
    // Takes in at least one pixel, but none past the end of the source.
    last = std::min<std::size_t>(std::max(last, first + 1), source);
    Span& span = spans[d];
    span.first = first;
    float sum = 0;
    for (std::size_t i = first; i < last; ++i) {
      const double covered = std::min(double(i + 1), end) - std::max(double(i), start);
      span.weights.push_back(static_cast<float>(std::max(0.0, covered)));
      sum += span.weights.back();
    }
    // Makes the shares add up to 1, so a flat area keeps its colour and alpha.
    if (sum > 0) {
      for (float& w : span.weights) w /= sum;
    }
  }
  return spans;
}

// The lower bound keeps thin pictures visible: 1000 x 1 scales to a height of 0.256, which rounds
// to 0 and is raised to 1.
std::uint32_t target_side(std::uint32_t side, double scale) {
  return static_cast<std::uint32_t>(std::clamp(std::round(side * scale), 1.0, double(kSide)));
}

}  // namespace

lv_engine::Raster thumbnail(const lv_engine::Raster& picture) {
  const std::uint32_t width = picture.width;
  const std::uint32_t height = picture.height;
  // Small pictures come back as they are, never enlarged.
  if (width <= kSide && height <= kSide) return picture;
  // The loops below index by width and height, so a raster whose buffer does not match them gives
  // an empty one.
  if (!picture.holds_its_pixels()) return {};
  const double scale = double(kSide) / std::max(width, height);
  const std::uint32_t tw = target_side(width, scale);
  const std::uint32_t th = target_side(height, scale);
  // Each axis divides by its rounded side instead of using `scale`, so the spans end at the
  // picture's edge: 1000 x 333 becomes 256 x 85, and a row covers 333 / 85 source rows.
  const std::vector<Span> columns = axis_weights(tw, width, double(width) / tw);
  const std::vector<Span> rows = axis_weights(th, height, double(height) / th);

  lv_engine::Raster out{tw, th, std::vector<std::uint8_t>(std::size_t{tw} * th * 4)};
  std::vector<Premultiplied> row(width);
  for (std::uint32_t y = 0; y < th; ++y) {
    std::fill(row.begin(), row.end(), Premultiplied{});
    for (std::size_t k = 0; k < rows[y].weights.size(); ++k) {
      const float w = rows[y].weights[k];
      const std::uint8_t* p = picture.rgba.data() + (rows[y].first + k) * std::size_t{width} * 4;
      for (std::uint32_t x = 0; x < width; ++x, p += 4) {
        // Colour is weighted by alpha, so transparent pixels do not tint their neighbours: opaque
        // red averaged with clear green stays pure red at half alpha.
        const float a = kUnit[p[3]] * w;
        row[x].r += kUnit[p[0]] * a;
        row[x].g += kUnit[p[1]] * a;
        row[x].b += kUnit[p[2]] * a;
        row[x].a += a;
      }
    }
    for (std::uint32_t x = 0; x < tw; ++x) {
      Premultiplied sum;
      for (std::size_t k = 0; k < columns[x].weights.size(); ++k) {
        const Premultiplied& e = row[columns[x].first + k];
        const float w = columns[x].weights[k];
        sum.r += e.r * w;
        sum.g += e.g * w;
        sum.b += e.b * w;
        sum.a += e.a * w;
      }
      store_straight(sum, out.rgba.data() + (std::size_t{y} * tw + x) * 4);
    }
  }
  return out;
}

}  // namespace lv_ora
