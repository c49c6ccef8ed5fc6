#pragma once
// What the resampling edits (rotation by an angle, resize, upscale, perspective) share: they filter
// premultiplied colour in 32-bit floats and write each output pixel back to straight 8-bit by one rule.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "byte_rounding.hpp"

namespace lv_edit::resample {

// Lanczos with a = 3, all in 32-bit floats so that every resampler draws on bit-identical taps.
inline float lanczos3(float x) {
  if (x < 0.000001f) return 1.0f;
  if (x >= 3.0f) return 0.0f;
  const float t = x * 3.1415927f;
  return std::sin(t / 3.0f) * (std::sin(t) * 3.0f) / (t * t);
}

using lv_edit::to_byte;

// One premultiplied pixel, alpha on the scale 0 to 255, written back with straight alpha. Filter ringing
// can push a colour outside 0 to alpha: it is clamped there first. Nearly transparent pixels become
// transparent black, so no colour survives where nothing shows.
inline void store_straight(float r, float g, float b, float a, std::uint8_t* out) {
  const float alpha = std::clamp(a, 0.0f, 255.0f);
  if (!(alpha >= 0.5f)) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  const auto straight = [alpha](float c) {
    return to_byte(std::min(std::max(c, 0.0f), alpha) * 255.0f / alpha);
  };
  out[0] = straight(r);
  out[1] = straight(g);
  out[2] = straight(b);
  out[3] = to_byte(alpha);
}

// One source row as premultiplied floats: R·A/255, G·A/255, B·A/255, A.
inline void premultiply_row(const std::uint8_t* row, std::uint32_t width, float* out) {
  for (std::uint32_t x = 0; x < width; ++x, row += 4, out += 4) {
    const float a = row[3];
    out[0] = static_cast<float>(row[0]) * a / 255.0f;
    out[1] = static_cast<float>(row[1]) * a / 255.0f;
    out[2] = static_cast<float>(row[2]) * a / 255.0f;
    out[3] = a;
  }
}

}  // namespace lv_edit::resample
