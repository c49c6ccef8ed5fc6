/*
 * Builds the Lanczos weights that map one picture axis to a new length, and looks up how strongly
 * a source row feeds an output row. Weights for successive outputs lie end to end in one array,
 * with offsets marking the boundaries. Taps may point outside the source; lookups clamp them to
 * the edge.
 */
#include "resize_axis.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "resample.hpp"

namespace lv_edit::resize {
namespace {

std::int32_t saturating_int32(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value,
                                              static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                              static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

}  // namespace

Axis::Axis(std::uint32_t source_length, std::uint32_t target_length) {
  const double scale = static_cast<double>(source_length) / target_length;
  // Shrinking stretches the kernel so that every source pixel contributes.
  const double support = std::max(scale, 1.0);
  const double radius = 3.0 * support;
  starts.reserve(target_length);
  offsets.reserve(std::size_t{target_length} + 1);
  for (std::uint32_t i = 0; i < target_length; ++i) {
    // Pixel centres are aligned: going from 8 to 4, output 0 has centre 0.5 and radius 6, so its
    // taps run from -5 to 6.
    const double centre = (i + 0.5) * scale - 0.5;
    const std::int32_t first = saturating_int32(std::ceil(centre - radius));
    const std::int32_t last = saturating_int32(std::floor(centre + radius));
    const std::size_t begin = weights.size();
    offsets.push_back(begin);
    starts.push_back(first);
    float sum = 0;
    for (std::int64_t j = first; j <= last; ++j) {
      const auto x = static_cast<float>(std::abs((static_cast<double>(j) - centre) / support));
      weights.push_back(resample::lanczos3(x));
      sum += weights.back();
    }
    // Dividing by the sum keeps flat areas at their brightness; a sum near zero is left undivided.
    if (std::abs(sum) > 1e-8f) {
      for (std::size_t t = begin; t < weights.size(); ++t) weights[t] /= sum;
    }
  }
  // The closing entry lets tap_count work for the last output.
  offsets.push_back(weights.size());
}

float row_weight(const Axis& axis, std::uint32_t index, std::int64_t source_row, std::int64_t source_length) {
  const std::int64_t start = axis.starts[index];
  float total = 0;
  for (std::size_t t = 0; t < axis.tap_count(index); ++t) {
    // With a start of -5, the first six taps all read row 0 and their weights add up. The source
    // length must be at least 1.
    const std::int64_t read =
        std::clamp<std::int64_t>(start + static_cast<std::int64_t>(t), 0, source_length - 1);
    if (read == source_row) total += axis.weights[axis.offsets[index] + t];
  }
  return total;
}

}  // namespace lv_edit::resize
