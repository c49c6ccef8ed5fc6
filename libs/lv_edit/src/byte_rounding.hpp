#pragma once
// Writing a channel computed in floating point back as a byte.

#include <cstdint>

namespace lv_edit {

// Rounded half away from zero and clamped to 0 to 255; NaN gives 0. The whole part plus a test of the
// fraction (exact: value − its whole part has no rounding error below 2^23) gives std::round's byte
// for every float without its library call, which took a fifth of a large resize.
inline std::uint8_t to_byte(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 254.5f) return 255;
  const auto whole = static_cast<std::uint32_t>(value);
  return static_cast<std::uint8_t>(whole + (value - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

}  // namespace lv_edit
