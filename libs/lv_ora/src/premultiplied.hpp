#pragma once
// The row accumulator shared by compositing and the thumbnail: premultiplied colour and alpha in
// 32-bit floats, and the one way such a value becomes a stored 8-bit straight-alpha pixel.

#include <algorithm>
#include <array>
#include <cstdint>

#include "lv_engine/raster.hpp"

namespace lv_ora {

// byte / 255 for every byte: the very quotients a division gives, without dividing per pixel.
inline constexpr std::array<float, 256> kUnit = [] {
  std::array<float, 256> unit{};
  for (int i = 0; i < 256; ++i) unit[i] = static_cast<float>(i) / 255.0f;
  return unit;
}();

struct Premultiplied {
  float r = 0, g = 0, b = 0, a = 0;
};

// unit (at most 1) x 255 rounded half away from zero; 0 for anything not above 0. Written out rather than
// std::round, which the default x86-64 target turns into a library call per channel.
inline std::uint8_t to_byte(float unit) {
  const float scaled = unit * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  const int whole = static_cast<int>(scaled);  // truncation is the floor here; the difference is exact
  return static_cast<std::uint8_t>(scaled - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole);
}

// A pixel without coverage is transparent black whatever colour it gathered.
inline void store_straight(const Premultiplied& p, std::uint8_t* out) {
  if (!(p.a > 0.0f)) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  // Dividing by an alpha of exactly 1 changes nothing; opaque pixels skip it.
  const auto channel = [&](float c) {
    return to_byte(std::min(1.0f, std::max(0.0f, p.a == 1.0f ? c : c / p.a)));
  };
  out[0] = channel(p.r);
  out[1] = channel(p.g);
  out[2] = channel(p.b);
  out[3] = to_byte(std::min(1.0f, p.a));
}

}  // namespace lv_ora
