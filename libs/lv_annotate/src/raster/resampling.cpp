#include "resampling.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace lv_annotate::raster::resampling {
namespace {

constexpr int kSubpixelShift = agg::image_subpixel_shift;
constexpr int kSubpixelScale = agg::image_subpixel_scale;
constexpr int kSubpixelMask = agg::image_subpixel_mask;
// AGG samples at pixel centres: its filters' default offset of half a pixel.
constexpr double kCentre = 0.5;
constexpr int kCentreSubpixels = kSubpixelScale / 2;
constexpr int kWeightShift = agg::image_filter_shift;
constexpr int kWeightRounding = agg::image_filter_scale / 2;

// One pixel's four channels, worked on side by side. Single precision is exact here: every product of a
// weight and a channel and every partial sum is a whole number below 2^24.
using Lanes = __m128;

Lanes lanes_of(const std::uint8_t* pixel) {
  std::int32_t packed = 0;
  std::memcpy(&packed, pixel, sizeof packed);
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_cvtsi32_si128(packed);
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

// The lanes as whole numbers shifted right by `shift`, rounding down.
std::array<std::int32_t, 4> whole_of(Lanes sum, int shift) {
  std::array<std::int32_t, 4> whole;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(whole.data()), _mm_srai_epi32(_mm_cvttps_epi32(sum), shift));
  return whole;
}

// The n × n source pixels a filter reads from (x, y) on; beyond the source's edges each tap reads the
// nearest edge pixel, as AGG's cloning accessor does.
template <int N>
class Window {
 public:
  Window(const Pixmap& source, int x, int y) {
    const int last_column = static_cast<int>(source.width) - 1;
    const int last_row = static_cast<int>(source.height) - 1;
    for (int i = 0; i < N; ++i) {
      rows_[i] = source.pixel(0, static_cast<std::uint32_t>(std::clamp(y + i, 0, last_row)));
      columns_[i] = std::clamp(x + i, 0, last_column) * 4;
    }
  }
  const std::uint8_t* at(int row, int column) const { return rows_[row] + columns_[column]; }

 private:
  const std::uint8_t* rows_[N];
  int columns_[N];
};

}  // namespace

const agg::image_filter_lut& bicubic_weights() {
  static const agg::image_filter_lut weights(agg::image_filter_bicubic(), true);
  return weights;
}

void BilinearSpans::generate(agg::rgba8* span, int x, int y, unsigned len) {
  interpolator_.begin(x + kCentre, y + kCentre, len);
  do {
    int xh = 0, yh = 0;
    interpolator_.coordinates(&xh, &yh);
    xh -= kCentreSubpixels;
    yh -= kCentreSubpixels;
    const Window<2> window(source_, xh >> kSubpixelShift, yh >> kSubpixelShift);
    const int fx = xh & kSubpixelMask;
    const int fy = yh & kSubpixelMask;
    const Lanes sum =
        float(kSubpixelScale * kSubpixelScale / 2) +
        float((kSubpixelScale - fx) * (kSubpixelScale - fy)) * lanes_of(window.at(0, 0)) +
        float(fx * (kSubpixelScale - fy)) * lanes_of(window.at(0, 1)) +
        float((kSubpixelScale - fx) * fy) * lanes_of(window.at(1, 0)) + float(fx * fy) * lanes_of(window.at(1, 1));
    const auto colour = whole_of(sum, 2 * kSubpixelShift);
    *span++ = agg::rgba8(static_cast<std::uint8_t>(colour[0]), static_cast<std::uint8_t>(colour[1]),
                         static_cast<std::uint8_t>(colour[2]), static_cast<std::uint8_t>(colour[3]));
    ++interpolator_;
  } while (--len);
}

void BicubicSpans::generate(agg::rgba8* span, int x, int y, unsigned len) {
  const agg::int16* table = bicubic_weights().weight_array();
  interpolator_.begin(x + kCentre, y + kCentre, len);
  do {
    int xh = 0, yh = 0;
    interpolator_.coordinates(&xh, &yh);
    xh -= kCentreSubpixels;
    yh -= kCentreSubpixels;
    // Four taps each way, from the pixel before the sample's to the second after it.
    const Window<4> window(source_, (xh >> kSubpixelShift) - 1, (yh >> kSubpixelShift) - 1);
    const int x_first = kSubpixelMask - (xh & kSubpixelMask);
    const int y_first = kSubpixelMask - (yh & kSubpixelMask);
    Lanes sum = _mm_setzero_ps();
    for (int i = 0; i < 4; ++i) {
      const int weight_y = table[y_first + i * kSubpixelScale];
      for (int j = 0; j < 4; ++j) {
        // Each tap's weight is the product of its row's and column's, rounded to the filter's scale.
        const int weight = (weight_y * table[x_first + j * kSubpixelScale] + kWeightRounding) >>
                           kWeightShift;
        sum += float(weight) * lanes_of(window.at(i, j));
      }
    }
    // The filter overshoots near edges: colours are kept within 0 and a premultiplied pixel's alpha.
    const auto whole = whole_of(sum, kWeightShift);
    const int alpha = std::clamp(whole[3], 0, 255);
    *span++ = agg::rgba8(static_cast<std::uint8_t>(std::clamp(whole[0], 0, alpha)),
                         static_cast<std::uint8_t>(std::clamp(whole[1], 0, alpha)),
                         static_cast<std::uint8_t>(std::clamp(whole[2], 0, alpha)), static_cast<std::uint8_t>(alpha));
    ++interpolator_;
  } while (--len);
}

}  // namespace lv_annotate::raster::resampling
