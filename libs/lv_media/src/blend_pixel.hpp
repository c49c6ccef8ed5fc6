#pragma once
// One pixel of an overlay laid over one of a picture, straight alpha on straight alpha: what
// `blend_over` does to every pixel, for the writers that blend only where an overlay has anything.

#include <algorithm>
#include <cstdint>

namespace lv_media {

// v / 255 rounded to the nearest integer, without a division.
inline constexpr std::uint32_t div255(std::uint32_t v) { return ((v + 128) + ((v + 128) >> 8)) >> 8; }

// `o` laid over `b`, in place.
inline void blend_pixel(std::uint8_t* b, const std::uint8_t* o) {
  const std::uint32_t a = o[3], base_alpha = b[3];
  if (a == 0) return;
  if (a == 255) {
    std::copy_n(o, 4, b);
    return;
  }
  if (base_alpha == 255) {
    for (int c = 0; c < 3; ++c) b[c] = std::uint8_t(div255(o[c] * a + b[c] * (255 - a)));
    return;
  }
  const std::uint32_t under = div255((255 - a) * base_alpha);
  const std::uint32_t total = a + under;
  if (total == 0) return;
  for (int c = 0; c < 3; ++c)
    b[c] = std::uint8_t(std::min<std::uint32_t>(255, (total / 2 + o[c] * a + b[c] * under) / total));
  b[3] = std::uint8_t(std::min<std::uint32_t>(255, total));
}

}  // namespace lv_media
