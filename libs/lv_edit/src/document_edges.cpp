/*
 * Turns the grey grid into a map of thin edges. The grid is blurred, Sobel gradients are taken,
 * and the strong threshold is read from the histogram of their magnitudes, with the weak one as a
 * fixed share of it. Pixels that are not the peak across their edge are dropped, and weak peaks
 * survive where a chain of neighbours links them to a strong one.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "document_detection.hpp"

namespace lv_edit::detect {
namespace {

constexpr int kBins = 2048;
constexpr double kHighPercentile = 0.92;
constexpr float kLowestHigh = 100;
constexpr float kLowShare = 0.4f;
enum Class : std::uint8_t { none = 0, weak = 1, strong = 2 };

// The 1 4 6 4 1 binomial kernel along one direction, ends clamped, each pass truncated to bytes.
std::vector<std::uint8_t> blur(const GrayGrid& grid) {
  const std::int64_t w = grid.width, h = grid.height;
  std::vector<std::uint8_t> across(grid.pixels.size()), out(grid.pixels.size());
  // One pass serves both directions: step is the distance between neighbours, 1 along a row and
  // the grid width down a column.
  const auto pass = [](const std::uint8_t* in, std::uint8_t* to, std::int64_t length, std::int64_t step) {
    for (std::int64_t i = 0; i < length; ++i) {
      const auto p = [&](std::int64_t d) {
        return int{in[std::clamp(i + d, std::int64_t{0}, length - 1) * step]};
      };
      // The weights sum to 16, so the shift by 4 divides by that sum and the result stays within a
      // byte.
      to[i * step] = static_cast<std::uint8_t>((p(-2) + 4 * p(-1) + 6 * p(0) + 4 * p(1) + p(2)) >> 4);
    }
  };
  for (std::int64_t y = 0; y < h; ++y) pass(grid.pixels.data() + y * w, across.data() + y * w, w, 1);
  for (std::int64_t x = 0; x < w; ++x) pass(across.data() + x, out.data() + x, h, w);
  return out;
}

struct Gradients {
  std::vector<std::int32_t> gx, gy;
  std::vector<float> magnitude;
};

// The outermost ring keeps zero gradients, as its pixels lack a full 3 by 3 neighbourhood.
Gradients sobel(const std::vector<std::uint8_t>& p, std::size_t w, std::size_t h) {
  Gradients g{std::vector<std::int32_t>(w * h, 0), std::vector<std::int32_t>(w * h, 0),
              std::vector<float>(w * h, 0)};
  if (w < 3 || h < 3) return g;
  for (std::size_t y = 1; y + 1 < h; ++y) {
    for (std::size_t x = 1; x + 1 < w; ++x) {
      const auto at = [&](std::size_t xx, std::size_t yy) { return std::int32_t{p[yy * w + xx]}; };
      const std::int32_t gx = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                              (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
      const std::int32_t gy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                              (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
      const std::size_t i = y * w + x;
      g.gx[i] = gx;
      g.gy[i] = gy;
      // Each gradient is at most 4 × 255 = 1020 in size, so the sum of squares, at most 2,080,800,
      // fits the integer and is exact as a float.
      g.magnitude[i] = std::sqrt(static_cast<float>(gx * gx + gy * gy));
    }
  }
  return g;
}

}  // namespace

float high_threshold(const std::vector<float>& magnitudes) {
  std::vector<std::uint64_t> bins(kBins, 0);
  std::uint64_t count = 0;
  for (float m : magnitudes) {
    // Flat areas are left out; otherwise a mostly plain picture would pull the percentile down to
    // 0.
    if (m <= 0) continue;
    ++bins[static_cast<std::size_t>(std::min(std::trunc(m), float(kBins - 1)))];
    ++count;
  }
  if (count == 0) return kLowestHigh;
  // With 1000 non-zero magnitudes the target is 920, and the loop stops at the bin holding the
  // 921st smallest. The target is below the count, so the loop ends inside the histogram.
  const auto target = static_cast<std::uint64_t>(std::floor(kHighPercentile * double(count)));
  std::uint64_t running = 0;
  int bin = 0;
  for (; bin < kBins; ++bin) {
    running += bins[bin];
    if (running > target) break;
  }
  return std::max(float(bin), kLowestHigh);
}

Edges Edges::compute(const GrayGrid& grid) {
  const std::size_t w = grid.width, h = grid.height;
  Edges edges{grid.width, grid.height, std::vector<std::uint8_t>(w * h, 0)};
  const Gradients g = sobel(blur(grid), w, h);
  const float high = high_threshold(g.magnitude);
  const float low = kLowShare * high;

  // Thin the gradient to its ridges: a pixel stays only where it is the largest across the edge.
  std::vector<std::uint8_t> classes(w * h, none);
  // Two pixels are left out at each border, since one step in from the rim a pixel would be
  // compared with the rim's zero gradients.
  if (w >= 5 && h >= 5) {
    for (std::size_t y = 2; y + 2 < h; ++y) {
      for (std::size_t x = 2; x + 2 < w; ++x) {
        const std::size_t i = y * w + x;
        const float m = g.magnitude[i];
        if (m < low) continue;
        const double ax = std::abs(g.gx[i]), ay = std::abs(g.gy[i]);
        std::size_t a, b;
        // The direction falls into one of four sectors, split near 22.5 and 67.5 degrees. With gx
        // = 100 and gy = 30, 41.42 is at least 30, so the left and right neighbours are compared.
        if (ax * 0.4142 >= ay) {
          a = i - 1, b = i + 1;
        } else if (ay >= ax * 2.4142) {
          a = i - w, b = i + w;
        } else if ((g.gx[i] < 0) != (g.gy[i] < 0)) {
          // Neither gradient can be 0 in this branch. With y pointing down, opposite signs mean
          // the gradient runs between upper right and lower left.
          a = i - w + 1, b = i + w - 1;
        } else {
          a = i - w - 1, b = i + w + 1;
        }
        // The uneven comparison settles ties: of two equal neighbours across an edge the one on
        // the b side stays, where two strict tests would drop both.
        if (m >= g.magnitude[a] && m > g.magnitude[b]) classes[i] = m >= high ? strong : weak;
      }
    }
  }

  // Weak ridges count only where they connect to a strong one.
  std::vector<std::size_t> stack;
  for (std::size_t i = 0; i < w * h; ++i) {
    if (classes[i] != strong) continue;
    edges.map[i] = 1;
    stack.push_back(i);
  }
  while (!stack.empty()) {
    const std::size_t i = stack.back();
    stack.pop_back();
    const std::size_t x = i % w, y = i / w;
    for (std::size_t ny = y > 0 ? y - 1 : 0; ny <= std::min(y + 1, h - 1); ++ny) {
      for (std::size_t nx = x > 0 ? x - 1 : 0; nx <= std::min(x + 1, w - 1); ++nx) {
        const std::size_t n = ny * w + nx;
        // Marking a pixel in the map as it is pushed also keeps it from being pushed again.
        if (classes[n] == weak && !edges.map[n]) {
          edges.map[n] = 1;
          stack.push_back(n);
        }
      }
    }
  }
  return edges;
}

}  // namespace lv_edit::detect
