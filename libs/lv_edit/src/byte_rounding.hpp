#pragma once
// Writing a channel computed in floating point back as a byte.

#include <cmath>
#include <cstdint>

namespace lv_edit {

// Rounded half away from zero and clamped to 0 to 255; NaN gives 0.
inline std::uint8_t to_byte(float value) {
  const float rounded = std::round(value);
  if (!(rounded > 0.0f)) return 0;
  if (rounded >= 255.0f) return 255;
  return static_cast<std::uint8_t>(rounded);
}

}  // namespace lv_edit
