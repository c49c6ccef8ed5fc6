#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "shadow.hpp"

namespace lv_annotate::raster {
namespace {

// The rounded mean of a box of 2r + 1 values, (sum + r) / (2r + 1) in 32-bit integers, without a
// division for every value: a multiply by the divisor's reciprocal falls short of the quotient by at
// most one for any 32-bit dividend, and one compare makes up for it.
class BoxMean {
 public:
  explicit BoxMean(std::uint32_t r)
      : r_(r), size_(2 * r + 1), reciprocal_((std::uint64_t{1} << 32) / size_) {}
  std::uint8_t operator()(std::uint32_t sum) const {
    const std::uint32_t n = sum + r_;
    auto quotient = static_cast<std::uint32_t>((n * reciprocal_) >> 32);
    if (n - quotient * size_ >= size_) ++quotient;
    return static_cast<std::uint8_t>(quotient);
  }

 private:
  std::uint32_t r_;
  std::uint32_t size_;
  std::uint64_t reciprocal_;
};

// One box pass of radius r along each row. Running sums keep the cost per value fixed whatever the
// radius.
void row_pass(std::span<std::uint8_t> plane, std::uint32_t width, std::uint32_t height, std::uint32_t r,
              std::vector<std::uint8_t>& line) {
  const BoxMean mean(r);
  line.resize(width);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = plane.data() + y * width;
    std::memcpy(line.data(), row, width);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(r, width); ++i) sum += line[i];
    for (std::size_t i = 0; i < width; ++i) {
      if (i + r < width) sum += line[i + r];
      row[i] = mean(sum);
      if (i >= r) sum -= line[i - r];
    }
  }
}

// The same pass down the columns, a strip of them side by side: one running sum per column, each row's
// piece of the strip read at once, so the plane is walked a cache line at a time rather than a value a
// stride apart, and the fixed strip width lets the compiler work on many columns per instruction.
void column_pass(std::span<std::uint8_t> plane, std::uint32_t width, std::uint32_t height, std::uint32_t r,
                 std::vector<std::uint8_t>& before) {
  constexpr std::size_t kStrip = 64;
  const BoxMean mean(r);
  before.assign(plane.begin(), plane.end());
  for (std::size_t x0 = 0; x0 < width; x0 += kStrip) {
    const std::size_t columns = std::min<std::size_t>(kStrip, width - x0);
    std::array<std::uint32_t, kStrip> sums{};
    std::array<std::uint8_t, kStrip> values{};
    std::array<std::uint8_t, kStrip> out{};
    const auto add = [&](std::size_t y, int sign) {
      std::memcpy(values.data(), before.data() + y * width + x0, columns);
      for (std::size_t x = 0; x < kStrip; ++x) sums[x] += static_cast<std::uint32_t>(sign * values[x]);
    };
    for (std::size_t y = 0; y < std::min<std::size_t>(r, height); ++y) add(y, 1);
    for (std::size_t y = 0; y < height; ++y) {
      if (y + r < height) add(y + r, 1);
      for (std::size_t x = 0; x < kStrip; ++x) out[x] = mean(sums[x]);
      std::memcpy(plane.data() + y * width + x0, out.data(), columns);
      if (y >= r) add(y - r, -1);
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
  std::vector<std::uint8_t> scratch;
  for (int k = 0; k < 3; ++k) {
    const long long size = k < passes_with_lower ? lower : upper;
    const auto r = static_cast<std::uint32_t>(size / 2);
    if (r == 0) continue;
    row_pass(plane, width, height, r, scratch);
    column_pass(plane, width, height, r, scratch);
  }
}

}  // namespace lv_annotate::raster
