#pragma once
// How far a canvas patch is from a source patch: the sum of squared differences over the patch's pixels
// and all four channels, alpha included.

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "lv_edit/raster.hpp"

namespace lv_edit::patchmatch {

inline constexpr int kMaxRadius = 3;
// The patch around a target, four channels per pixel, row by row.
using Patch = std::array<std::int16_t, (2 * kMaxRadius + 1) * (2 * kMaxRadius + 1) * 4>;

// The sum of squared differences between `patch` and the source patch around (cx, cy), row by row. Once
// a row brings the sum to `bound` the rest cannot win, and `bound` is returned.
template <int R>
std::uint32_t distance(const Patch& patch, const RgbaRaster& source, std::int32_t cx, std::int32_t cy,
                       std::uint32_t bound) {
  constexpr int kRowValues = (2 * R + 1) * 4;
  const std::size_t stride = std::size_t{source.width} * 4;
  const std::uint8_t* row =
      source.rgba.data() + static_cast<std::size_t>(cy - R) * stride + static_cast<std::size_t>(cx - R) * 4;
  const std::int16_t* wanted = patch.data();
  std::uint32_t sum = 0;
  for (int dy = 0; dy < 2 * R + 1; ++dy, row += stride, wanted += kRowValues) {
    for (int k = 0; k < kRowValues; ++k) {
      const int d = int{row[k]} - wanted[k];
      sum += static_cast<std::uint32_t>(d * d);
    }
    if (sum >= bound) return bound;
  }
  return sum;
}

// The same sum for 7 × 7 patches, which the full-size levels use and where nearly all the time goes:
// a patch row of 7 pixels is read as pixels 0 … 3 and 3 … 6, both within the row, with the second copy
// of pixel 3 masked out. Sums of squares of byte differences are exact in 32-bit lanes.
template <>
inline std::uint32_t distance<3>(const Patch& patch, const RgbaRaster& source, std::int32_t cx,
                                 std::int32_t cy, std::uint32_t bound) {
  const std::size_t stride = std::size_t{source.width} * 4;
  const std::uint8_t* row =
      source.rgba.data() + static_cast<std::size_t>(cy - 3) * stride + static_cast<std::size_t>(cx - 3) * 4;
  const std::int16_t* wanted = patch.data();
  const __m128i zero = _mm_setzero_si128();
  const __m128i without_first_pixel = _mm_set_epi32(-1, -1, 0, 0);
  const auto squares = [](__m128i a, __m128i b) {
    const __m128i d = _mm_sub_epi16(a, b);
    return _mm_madd_epi16(d, d);
  };
  std::uint32_t sum = 0;
  for (int dy = 0; dy < 7; ++dy, row += stride, wanted += 28) {
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 12));
    const auto at = [wanted](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(wanted + i)); };
    __m128i total = _mm_add_epi32(squares(_mm_unpacklo_epi8(left, zero), at(0)),
                                  squares(_mm_unpackhi_epi8(left, zero), at(8)));
    const __m128i overlap =
        _mm_and_si128(_mm_sub_epi16(_mm_unpacklo_epi8(right, zero), at(12)), without_first_pixel);
    total = _mm_add_epi32(total, _mm_madd_epi16(overlap, overlap));
    total = _mm_add_epi32(total, squares(_mm_unpackhi_epi8(right, zero), at(20)));
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(1, 0, 3, 2)));
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(2, 3, 0, 1)));
    sum += static_cast<std::uint32_t>(_mm_cvtsi128_si32(total));
    if (sum >= bound) return bound;
  }
  return sum;
}

}  // namespace lv_edit::patchmatch
