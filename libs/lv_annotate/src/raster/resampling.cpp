#include "resampling.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace lv_annotate::raster::resampling {
namespace {

constexpr int kSubpixelShift = agg::image_subpixel_shift;
constexpr int kSubpixelScale = agg::image_subpixel_scale;
constexpr int kSubpixelMask = agg::image_subpixel_mask;
// AGG samples at pixel centres: its filters' default offset of half a pixel.
constexpr double kCentre = 0.5;
constexpr int kCentreSubpixels = kSubpixelScale / 2;

// Where the interpolator's current pixel samples the source, in subpixels from the source's first
// pixel centre.
std::pair<int, int> sample_point(Interpolator& interpolator) {
  int xh = 0, yh = 0;
  interpolator.coordinates(&xh, &yh);
  return {xh - kCentreSubpixels, yh - kCentreSubpixels};
}
constexpr int kWeightShift = agg::image_filter_shift;
constexpr int kWeightRounding = agg::image_filter_scale / 2;

// One pixel's four channels, worked on side by side with SSE2, which every x86-64 processor has. Single
// precision is exact here: every product of a weight and a channel and every partial sum is a whole
// number below 2^24.
using Lanes = __m128;

Lanes lanes_of(const std::uint8_t* pixel) {
  std::int32_t packed = 0;
  std::memcpy(&packed, pixel, sizeof packed);
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_cvtsi32_si128(packed);
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

// The lanes as whole numbers shifted right by `shift` (rounding down), each kept within 0 and 255, as
// the four bytes of a pixel.
std::uint32_t bytes_of(Lanes sum, int shift) {
  const __m128i whole = _mm_srai_epi32(_mm_cvttps_epi32(sum), shift);
  const __m128i shorts = _mm_packs_epi32(whole, whole);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(shorts, shorts)));
}

void store(agg::rgba8* span, std::uint32_t bytes) {
  static_assert(sizeof(agg::rgba8) == 4);
  std::memcpy(static_cast<void*>(span), &bytes, sizeof bytes);
}

// Lane `i` of `lanes` in every lane.
template <int I>
Lanes broadcast(Lanes lanes) {
  return _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(I, I, I, I));
}

// The 4 × 4 source pixels the bicubic filter reads from (x, y) on; beyond the source's edges each tap
// reads the nearest edge pixel, as AGG's cloning accessor does.
class Window {
 public:
  Window(const Pixmap& source, int x, int y) {
    const int last_column = static_cast<int>(source.width) - 1;
    const int last_row = static_cast<int>(source.height) - 1;
    for (int i = 0; i < kTaps; ++i) {
      rows_[i] = source.pixel(0, static_cast<std::uint32_t>(std::clamp(y + i, 0, last_row)));
      columns_[i] = std::size_t{4} * static_cast<std::uint32_t>(std::clamp(x + i, 0, last_column));
    }
  }
  const std::uint8_t* at(int row, int column) const { return rows_[row] + columns_[column]; }

 private:
  static constexpr int kTaps = 4;
  const std::uint8_t* rows_[kTaps];
  std::size_t columns_[kTaps];
};

// AGG's normalised bicubic weights, built once for the process and only read after.
const agg::image_filter_lut& bicubic_weights() {
  static const agg::image_filter_lut weights(agg::image_filter_bicubic(), true);
  return weights;
}

// The two source rows a bilinear sample at subpixel row `yh` reads, beyond the edges the edge row, and
// their weights.
class RowPair {
 public:
  RowPair() = default;
  RowPair(const Pixmap& source, int yh) : last_column_(static_cast<int>(source.width) - 1) {
    const int last_row = static_cast<int>(source.height) - 1;
    const int top = yh >> kSubpixelShift;
    upper_ = source.pixel(0, static_cast<std::uint32_t>(std::clamp(top, 0, last_row)));
    lower_ = source.pixel(0, static_cast<std::uint32_t>(std::clamp(top + 1, 0, last_row)));
    const int fy = yh & kSubpixelMask;
    upper_weight_ = float(kSubpixelScale - fy);
    lower_weight_ = float(fy);
  }

  // The two rows' pixels in `column` (beyond the edges the edge column), weighted and added.
  Lanes blend(int column) const {
    const std::size_t offset =
        std::size_t{4} * static_cast<std::uint32_t>(std::clamp(column, 0, last_column_));
    return upper_weight_ * lanes_of(upper_ + offset) + lower_weight_ * lanes_of(lower_ + offset);
  }

 private:
  const std::uint8_t* upper_ = nullptr;
  const std::uint8_t* lower_ = nullptr;
  int last_column_ = 0;
  float upper_weight_ = 0;
  float lower_weight_ = 0;
};

}  // namespace

template <>
void Spans<Filter::bilinear>::generate(agg::rgba8* span, int x, int y, unsigned len) {
  // The bilinear weights are exact products of a row and a column weight, so the two rows are blended
  // first, column by column, and each blended column serves every sample that reads it: along a span
  // the rows rarely change and the columns advance by at most one.
  int rows_at = INT_MIN;
  RowPair rows;
  int column = INT_MIN;
  Lanes blended[2] = {};
  interpolator_.begin(x + kCentre, y + kCentre, len);
  do {
    const auto [xh, yh] = sample_point(interpolator_);
    if (yh != rows_at) {
      rows = RowPair(source_, yh);
      rows_at = yh;
      column = INT_MIN;
    }
    const int left = xh >> kSubpixelShift;
    if (left != column) {
      blended[0] = left == column + 1 ? blended[1] : rows.blend(left);
      blended[1] = rows.blend(left + 1);
      column = left;
    }
    const int fx = xh & kSubpixelMask;
    const Lanes sum = float(kSubpixelScale * kSubpixelScale / 2) + float(kSubpixelScale - fx) * blended[0] +
                      float(fx) * blended[1];
    store(span++, bytes_of(sum, 2 * kSubpixelShift));
    ++interpolator_;
  } while (--len);
}

template <>
void Spans<Filter::bicubic>::generate(agg::rgba8* span, int x, int y, unsigned len) {
  const agg::int16* table = bicubic_weights().weight_array();
  // The row weights, four times over for each of two rows: along a span of a picture that is not
  // turned they stay the same.
  int rows_for = INT_MIN;
  __m128i row_weights[2] = {};
  interpolator_.begin(x + kCentre, y + kCentre, len);
  do {
    const auto [xh, yh] = sample_point(interpolator_);
    // Four taps each way, from the pixel before the sample's to the second after it.
    const Window window(source_, (xh >> kSubpixelShift) - 1, (yh >> kSubpixelShift) - 1);
    const int x_first = kSubpixelMask - (xh & kSubpixelMask);
    const int y_first = kSubpixelMask - (yh & kSubpixelMask);
    const auto column = [&](int j) { return table[x_first + j * kSubpixelScale]; };
    const __m128i columns = _mm_setr_epi16(column(0), column(1), column(2), column(3), column(0), column(1),
                                           column(2), column(3));
    if (y_first != rows_for) {
      const auto row = [&](int i) { return table[y_first + i * kSubpixelScale]; };
      for (int i = 0; i < 4; i += 2) {
        row_weights[i / 2] =
            _mm_setr_epi16(row(i), row(i), row(i), row(i), row(i + 1), row(i + 1), row(i + 1), row(i + 1));
      }
      rows_for = y_first;
    }
    Lanes sum = _mm_setzero_ps();
    for (int i = 0; i < 4; i += 2) {
      // Each tap's weight is the product of its row's and column's, rounded to the filter's scale: the
      // exact 32-bit products of two rows at once, from their low and high halves.
      const __m128i low = _mm_mullo_epi16(columns, row_weights[i / 2]);
      const __m128i high = _mm_mulhi_epi16(columns, row_weights[i / 2]);
      const __m128i rounding = _mm_set1_epi32(kWeightRounding);
      for (int k = 0; k < 2; ++k) {
        const __m128i products = k == 0 ? _mm_unpacklo_epi16(low, high) : _mm_unpackhi_epi16(low, high);
        const Lanes weights =
            _mm_cvtepi32_ps(_mm_srai_epi32(_mm_add_epi32(products, rounding), kWeightShift));
        sum += broadcast<0>(weights) * lanes_of(window.at(i + k, 0)) +
               broadcast<1>(weights) * lanes_of(window.at(i + k, 1)) +
               broadcast<2>(weights) * lanes_of(window.at(i + k, 2)) +
               broadcast<3>(weights) * lanes_of(window.at(i + k, 3));
      }
    }
    // Weights rounded tap by tap can carry a sum past its bounds: channels are kept within 0 and 255,
    // and colours within the premultiplied pixel's alpha.
    const std::uint32_t bytes = bytes_of(sum, kWeightShift);
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(bytes >> 24));
    store(span++, static_cast<std::uint32_t>(
                      _mm_cvtsi128_si32(_mm_min_epu8(_mm_cvtsi32_si128(static_cast<int>(bytes)), alpha))));
    ++interpolator_;
  } while (--len);
}

}  // namespace lv_annotate::raster::resampling
