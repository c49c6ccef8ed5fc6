#pragma once
// The row accumulator shared by compositing and the thumbnail: premultiplied colour and alpha in
// 32-bit floats, and the one way such a value becomes a stored 8-bit straight-alpha pixel.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lv_ora {

struct Premultiplied {
  float r = 0, g = 0, b = 0, a = 0;
};

inline std::uint8_t to_byte(float unit) {
  return static_cast<std::uint8_t>(std::clamp(std::round(unit * 255.0f), 0.0f, 255.0f));
}

// A pixel without coverage is transparent black whatever colour it gathered.
inline void store_straight(const Premultiplied& p, std::uint8_t* out) {
  if (!(p.a > 0.0f)) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  const auto channel = [&](float c) { return to_byte(std::min(1.0f, std::max(0.0f, c / p.a))); };
  out[0] = channel(p.r);
  out[1] = channel(p.g);
  out[2] = channel(p.b);
  out[3] = to_byte(std::min(1.0f, p.a));
}

}  // namespace lv_ora
