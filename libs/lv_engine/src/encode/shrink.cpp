/*
 * Resamples RGBA rasters to a given size in two ways. reduce_by_area takes the plain mean of a box
 * of whole source pixels and treats alpha like any other channel, which suits opaque pictures.
 * resize_with_alpha premultiplies, filters across and then down with triangle weights worked out
 * beforehand, and divides the alpha out again at the end. Both run rows in parallel, and each task
 * writes only its own output row, so no locking is needed. Both rely on sides above 0 and on a
 * buffer of width × height × 4 bytes.
 */
#include "lv_engine/shrink.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lv_engine::encode {
namespace {

Raster blank(std::uint32_t width, std::uint32_t height) {
  return Raster{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
}

// The source span [first, last) of target index i when `source` pixels become `target` pixels.
struct Span {
  std::uint32_t first, last;
};
// Spans of neighbouring targets meet without gap or overlap when shrinking: 10 pixels to 4 gives
// [0,2), [2,5), [5,7) and [7,10). The product is taken in 64 bits because two 32-bit sides can
// overflow 32.
Span area_span(std::uint32_t i, std::uint32_t source, std::uint32_t target) {
  const auto first = std::uint32_t(std::uint64_t{i} * source / target);
  const auto last = std::uint32_t(std::uint64_t{i + 1} * source / target);
  // When enlarging, the division can give an empty span: 2 pixels to 4 gives [0,0) for target 0.
  // Widening it to one pixel keeps the divisor in reduce_by_area above 0.
  return {first, std::max(last, first + 1)};
}

// One output position's taps: the first source index and a weight per following index, summing to 1.
struct Taps {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

// The triangle filter, stretched by the reduction ratio when shrinking so that it averages every
// source pixel under the target pixel instead of sampling a few of them. The source pixel nearest the
// centre always has a weight of at least one half, so the sum is never 0.
std::vector<Taps> triangle_taps(std::uint32_t source, std::uint32_t target) {
  const double ratio = double(source) / target;
  // Never below 1, so enlarging still blends neighbouring source pixels instead of narrowing the
  // triangle until it misses them.
  const double scale = std::max(ratio, 1.0);
  std::vector<Taps> out(target);
  for (std::uint32_t i = 0; i < target; ++i) {
    // Pixel centres lie at half positions. For 4 pixels to 2, target 0 has its centre at 1.0 and a
    // scale of 2, so it reads sources 0 to 2 with weights 0.75, 0.75 and 0.25.
    const double centre = (i + 0.5) * ratio;
    const auto first = std::uint32_t(std::clamp(std::floor(centre - scale), 0.0, double(source - 1)));
    const auto last = std::uint32_t(std::clamp(std::ceil(centre + scale), double(first + 1), double(source)));
    Taps& t = out[i];
    t.first = first;
    double total = 0;
    for (std::uint32_t s = first; s < last; ++s) {
      const double w = std::max(0.0, 1.0 - std::abs((s + 0.5 - centre) / scale));
      t.weights.push_back(float(w));
      total += w;
    }
    // The raw weights do not sum to 1, least of all where the picture's edge cuts the triangle
    // off. In the 4 to 2 case the total of 1.75 turns them into about 0.43, 0.43 and 0.14.
    for (float& w : t.weights) w = float(w / total);
  }
  return out;
}

std::uint8_t to_byte(float v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// Weights each colour by its alpha, so that the hidden colour of transparent pixels cannot bleed
// into their neighbours when averaged. Adding 127 rounds to nearest: 200 at alpha 128 becomes 100.
void premultiply(std::vector<std::uint8_t>& rgba) {
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    for (int c = 0; c < 3; ++c) rgba[i + c] = std::uint8_t((rgba[i + c] * a + 127) / 255);
  }
}

// The way back loses a little to rounding: 100 at alpha 128 gives 199, not 200. A colour equal to
// its alpha gives 255, and the minimum holds anything above that within a byte.
void unpremultiply(std::vector<std::uint8_t>& rgba) {
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    // Nothing can be divided out at alpha 0.
    if (a == 0) continue;
    for (int c = 0; c < 3; ++c) rgba[i + c] = std::uint8_t(std::min(255u, (rgba[i + c] * 255u + a / 2) / a));
  }
}

}  // namespace

Raster reduce_by_area(const Raster& picture, std::uint32_t width, std::uint32_t height) {
  Raster out = blank(width, height);
  const std::size_t stride = std::size_t{picture.width} * 4;
  tbb::parallel_for(std::uint32_t{0}, height, [&](std::uint32_t y) {
    const Span rows = area_span(y, picture.height, height);
    std::vector<std::uint64_t> sums(std::size_t{width} * 4);
    std::vector<std::uint64_t> counts(width);
    for (std::uint32_t x = 0; x < width; ++x) {
      const Span columns = area_span(x, picture.width, width);
      for (std::uint32_t sy = rows.first; sy < rows.last; ++sy) {
        const std::uint8_t* p = picture.rgba.data() + sy * stride + std::size_t{columns.first} * 4;
        for (std::uint32_t sx = columns.first; sx < columns.last; ++sx, p += 4)
          for (int c = 0; c < 4; ++c) sums[x * 4 + c] += p[c];
      }
      // Half the count is added before dividing, to round to nearest: a sum of 42 over 4 pixels
      // gives 11.
      counts[x] = std::uint64_t{rows.last - rows.first} * (columns.last - columns.first);
    }
    std::uint8_t* row = out.rgba.data() + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c)
        row[x * 4 + c] = std::uint8_t((sums[x * 4 + c] + counts[x] / 2) / counts[x]);
  });
  return out;
}

// Takes the picture by value because premultiplying overwrites its pixels.
Raster resize_with_alpha(Raster picture, std::uint32_t width, std::uint32_t height) {
  premultiply(picture.rgba);
  const std::vector<std::uint8_t>& source = picture.rgba;
  const std::vector<Taps> across = triangle_taps(picture.width, width);
  const std::vector<Taps> down = triangle_taps(picture.height, height);

  // Across first, into floats, so that the second pass rounds only once.
  std::vector<float> wide(std::size_t{width} * picture.height * 4);
  tbb::parallel_for(std::uint32_t{0}, picture.height, [&](std::uint32_t y) {
    const std::uint8_t* in = source.data() + std::size_t{y} * picture.width * 4;
    float* out = wide.data() + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      const Taps& t = across[x];
      float sum[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < t.weights.size(); ++k)
        for (int c = 0; c < 4; ++c) sum[c] += t.weights[k] * in[(t.first + k) * 4 + c];
      for (int c = 0; c < 4; ++c) out[x * 4 + c] = sum[c];
    }
  });
  Raster out = blank(width, height);
  // Starts only after the first loop has finished all rows, since one output row reads several
  // rows of `wide`.
  tbb::parallel_for(std::uint32_t{0}, height, [&](std::uint32_t y) {
    const Taps& t = down[y];
    std::uint8_t* row = out.rgba.data() + std::size_t{y} * width * 4;
    for (std::size_t i = 0; i < std::size_t{width} * 4; ++i) {
      float sum = 0;
      for (std::size_t k = 0; k < t.weights.size(); ++k)
        sum += t.weights[k] * wide[(t.first + k) * width * 4 + i];
      row[i] = to_byte(sum);
    }
  });
  // Has to come last: both passes must see premultiplied colours, and the division needs the final
  // alpha.
  unpremultiply(out.rgba);
  return out;
}

}  // namespace lv_engine::encode
