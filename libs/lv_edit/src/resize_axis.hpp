#pragma once
// The filter of one axis of a Lanczos-3 resize: for each output index, the run of source indices it
// draws on and their normalised weights. Built once per resize, read by every band.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lv_edit::resize {

struct Axis {
  // Taps from source_length pixels to target_length pixels.
  Axis(std::uint32_t source_length, std::uint32_t target_length);

  // Source index of output i's first tap; it may lie outside the source.
  std::vector<std::int32_t> starts;
  // Output i's taps are weights[offsets[i]] up to weights[offsets[i + 1]].
  std::vector<std::size_t> offsets;
  std::vector<float> weights;

  std::size_t tap_count(std::uint32_t i) const { return offsets[i + 1] - offsets[i]; }
};

// The total weight with which `source_row` enters output `index`, the taps beyond the edges folded
// onto the edge rows they read.
float row_weight(const Axis& axis, std::uint32_t index, std::int64_t source_row, std::int64_t source_length);

}  // namespace lv_edit::resize
