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

// The columns of a row outside which its values are all 0; empty for a row of zeros. Shadows are
// mostly empty (the inside of an outline, the corners around a slanted stroke), and a box of zeros
// stays zero, so the passes skip what lies outside these.
struct Extent {
  std::size_t first = 0;
  std::size_t end = 0;
  bool empty() const { return first >= end; }
};

Extent nonzero_extent(const std::uint8_t* row, std::size_t width) {
  std::size_t first = 0;
  while (first < width && row[first] == 0) ++first;
  if (first == width) return {};
  std::size_t end = width;
  while (row[end - 1] == 0) --end;
  return {first, end};
}

// One box pass of radius r along each row. Running sums keep the cost per value fixed whatever the
// radius. Gives, row by row, the columns its results may be other than 0 in.
void row_pass(std::span<std::uint8_t> plane, std::uint32_t width, std::uint32_t height, std::uint32_t r,
              std::vector<std::uint8_t>& line, std::vector<Extent>& reached) {
  const BoxMean mean(r);
  line.assign(width, 0);  // the row's values, kept while the row is overwritten; 0 outside its extent
  reached.assign(height, {});
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = plane.data() + y * width;
    const Extent values = nonzero_extent(row, width);
    if (values.empty()) continue;
    std::memcpy(line.data() + values.first, row + values.first, values.end - values.first);
    // Only boxes that hold a value of the extent can give other than 0.
    const std::size_t first = values.first > r ? values.first - r : 0;
    const std::size_t end = std::min<std::size_t>(width, values.end + r);
    std::uint32_t sum = 0;  // the box before `first`'s, whose values left of `first` are all 0
    for (std::size_t i = first; i < std::min<std::size_t>(first + r, width); ++i) sum += line[i];
    for (std::size_t i = first; i < end; ++i) {
      if (i + r < width) sum += line[i + r];
      row[i] = mean(sum);
      if (i >= r) sum -= line[i - r];
    }
    std::memset(line.data() + values.first, 0, values.end - values.first);
    reached[y] = {first, end};
  }
}

// The same pass down the columns, a strip of them side by side: one running sum per column, each row's
// piece of the strip read at once, so the plane is walked a cache line at a time rather than a value a
// stride apart, and the fixed strip width lets the compiler work on many columns per instruction.
// `reached` holds, row by row, the columns outside which the plane is 0.
void column_pass(std::span<std::uint8_t> plane, std::uint32_t width, std::uint32_t height, std::uint32_t r,
                 std::vector<std::uint8_t>& before, std::span<const Extent> reached) {
  constexpr std::size_t kStrip = 64;
  const BoxMean mean(r);
  before.assign(plane.begin(), plane.end());
  for (std::size_t x0 = 0; x0 < width; x0 += kStrip) {
    const std::size_t columns = std::min<std::size_t>(kStrip, width - x0);
    const auto meets_strip = [&](const Extent& e) { return e.first < x0 + columns && e.end > x0; };
    const auto top = std::ranges::find_if(reached, meets_strip);
    if (top == reached.end()) continue;
    const auto bottom = std::ranges::find_if(reached.rbegin(), reached.rend(), meets_strip);
    const std::size_t y_values = static_cast<std::size_t>(top - reached.begin());
    const std::size_t y_values_end = static_cast<std::size_t>(reached.rend() - bottom);
    // Only boxes that hold a row with values can give other than 0.
    const std::size_t first = y_values > r ? y_values - r : 0;
    const std::size_t end = std::min<std::size_t>(height, y_values_end + r);

    std::array<std::uint32_t, kStrip> sums{};
    std::array<std::uint8_t, kStrip> values{};
    std::array<std::uint8_t, kStrip> out{};
    const auto add = [&](std::size_t y, int sign) {
      std::memcpy(values.data(), before.data() + y * width + x0, columns);
      for (std::size_t x = 0; x < kStrip; ++x) sums[x] += static_cast<std::uint32_t>(sign * values[x]);
    };
    // The box before `first`'s, whose rows above `first` are all 0 in this strip.
    for (std::size_t y = first; y < std::min<std::size_t>(first + r, height); ++y) add(y, 1);
    for (std::size_t y = first; y < end; ++y) {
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
  std::vector<Extent> reached;
  for (int k = 0; k < 3; ++k) {
    const long long size = k < passes_with_lower ? lower : upper;
    const auto r = static_cast<std::uint32_t>(size / 2);
    if (r == 0) continue;
    row_pass(plane, width, height, r, scratch, reached);
    column_pass(plane, width, height, r, scratch, reached);
  }
}

}  // namespace lv_annotate::raster
