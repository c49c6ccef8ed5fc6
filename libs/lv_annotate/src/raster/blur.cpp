#include <cmath>
#include <vector>

#include "shadow.hpp"

namespace lv_annotate::raster {
namespace {

// One box pass of radius r along lines of `count` values `stride` apart, `lines` lines `step` apart.
// Running sums keep the cost per value fixed whatever the radius.
void box_pass(std::span<std::uint8_t> plane, std::size_t lines, std::size_t step, std::size_t count,
              std::size_t stride, std::uint32_t r) {
  std::vector<std::uint8_t> line(count);
  const std::uint32_t size = 2 * r + 1;
  for (std::size_t l = 0; l < lines; ++l) {
    std::uint8_t* first = plane.data() + l * step;
    for (std::size_t i = 0; i < count; ++i) line[i] = first[i * stride];
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(r, count); ++i) sum += line[i];
    for (std::size_t i = 0; i < count; ++i) {
      if (i + r < count) sum += line[i + r];
      first[i * stride] = static_cast<std::uint8_t>((sum + r) / size);
      if (i >= r) sum -= line[i - r];
    }
  }
}

}  // namespace

void blur_alpha(std::span<std::uint8_t> plane, std::uint32_t width, std::uint32_t height, double sigma) {
  if (width == 0 || height == 0 || !(sigma >= 0.3)) return;
  const double v = 12 * sigma * sigma;
  auto lower = static_cast<long long>(std::floor(std::sqrt(v / 3 + 1)));
  if (lower % 2 == 0) lower -= 1;
  if (lower < 2) lower = 1;
  const long long upper = lower + 2;
  const double lower_d = static_cast<double>(lower);
  const double passes_with_lower =
      std::round((v - 3 * lower_d * lower_d - 12 * lower_d - 9) / (-4 * lower_d - 4));
  for (int k = 0; k < 3; ++k) {
    const long long size = k < passes_with_lower ? lower : upper;
    const auto r = static_cast<std::uint32_t>(size / 2);
    if (r == 0) continue;
    box_pass(plane, height, width, width, 1, r);  // rows
    box_pass(plane, width, 1, height, width, r);  // columns
  }
}

}  // namespace lv_annotate::raster
