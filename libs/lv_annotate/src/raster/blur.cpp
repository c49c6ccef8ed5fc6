#include <algorithm>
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

// The same pass down the columns, all of them side by side: one running sum per column, rows read
// whole, so the plane is walked in memory order rather than a stride apart.
void column_pass(std::span<std::uint8_t> plane, std::uint32_t width, std::uint32_t height, std::uint32_t r,
                 std::vector<std::uint8_t>& before, std::vector<std::uint32_t>& sums) {
  const BoxMean mean(r);
  before.assign(plane.begin(), plane.end());
  sums.assign(width, 0);
  const auto row_of = [&](std::size_t y) { return before.data() + y * width; };
  for (std::size_t y = 0; y < std::min<std::size_t>(r, height); ++y) {
    const std::uint8_t* in = row_of(y);
    for (std::size_t x = 0; x < width; ++x) sums[x] += in[x];
  }
  for (std::size_t y = 0; y < height; ++y) {
    if (y + r < height) {
      const std::uint8_t* entering = row_of(y + r);
      for (std::size_t x = 0; x < width; ++x) sums[x] += entering[x];
    }
    std::uint8_t* out = plane.data() + y * width;
    for (std::size_t x = 0; x < width; ++x) out[x] = mean(sums[x]);
    if (y >= r) {
      const std::uint8_t* leaving = row_of(y - r);
      for (std::size_t x = 0; x < width; ++x) sums[x] -= leaving[x];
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
  std::vector<std::uint32_t> sums;
  for (int k = 0; k < 3; ++k) {
    const long long size = k < passes_with_lower ? lower : upper;
    const auto r = static_cast<std::uint32_t>(size / 2);
    if (r == 0) continue;
    row_pass(plane, width, height, r, scratch);
    column_pass(plane, width, height, r, scratch, sums);
  }
}

}  // namespace lv_annotate::raster
