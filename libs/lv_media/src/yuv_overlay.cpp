/*
 * Premultiplies an RGBA picture into Y, U and V planes once, so that laying it over a frame needs
 * integer arithmetic alone. The constructor picks the luma weights, fills the value and clear
 * planes in parallel, then lists the spans from the finished clear planes. lay_over only reads
 * these members, and U and V share one coverage.
 */
#include "yuv_overlay.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace lv_media::libav {
namespace {

struct LumaWeights {
  double red, blue;
};

LumaWeights weights_of(AVColorSpace colorspace) {
  switch (colorspace) {
    case AVCOL_SPC_BT709: return {0.2126, 0.0722};
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return {0.2627, 0.0593};
    case AVCOL_SPC_SMPTE240M: return {0.212, 0.087};
    case AVCOL_SPC_FCC: return {0.30, 0.11};
    default: return {0.299, 0.114};  // what the decoder's conversion to RGBA assumes as well
  }
}

struct Yuv {
  double y, u, v;
};

// Green's weight is what red and blue leave of 1. Limited range squeezes luma into 16..235 and
// colour into 16..240: white has luma 255 and no colour difference, so it becomes (235, 128, 128).
Yuv yuv_of(const std::uint8_t* rgb, LumaWeights k, bool full_range) {
  const double r = rgb[0], g = rgb[1], b = rgb[2];
  const double luma = k.red * r + (1 - k.red - k.blue) * g + k.blue * b;
  const double blue = (b - luma) / (2 * (1 - k.blue)), red = (r - luma) / (2 * (1 - k.red));
  if (full_range) return {luma, 128 + blue, 128 + red};
  return {16 + luma * 219 / 255, 128 + blue * 224 / 255, 128 + red * 224 / 255};
}

// Pure blue at full range has u = 128 + 127.5, which can round to 256; unclamped, the cast would
// wrap that to 0.
std::uint8_t byte_of(double value) { return std::uint8_t(std::clamp(std::lround(value), 0l, 255l)); }

void find_spans(YuvOverlay::Coverage& coverage, int height) {
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* clear = coverage.clear.data() + std::size_t(row) * coverage.width;
    int first = 0, end = coverage.width;
    while (first < end && clear[first] == 255) ++first;
    while (end > first && clear[end - 1] == 255) --end;
    // Clear pixels between first and end stay in the span: with value 0 and clear 255 the blend
    // gives back the byte it found.
    if (first < end) coverage.spans.push_back({row, first, end});
  }
}

// out = value + out * clear / 255, rounded; in 16 bits, so that the compiler does many at once.
void blend_row(std::uint8_t* out, const std::uint8_t* value, const std::uint8_t* clear, int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint16_t under = std::uint16_t(out[i] * clear[i] + 128);
    // Divides by 255 with shifts: 200 under clear 128 gives 25728, then (25728 + 100) >> 8 = 100.
    // The largest case, 65153 + 254 = 65407, still fits 16 bits.
    const std::uint16_t kept = std::uint16_t((under + (under >> 8)) >> 8);
    const std::uint16_t sum = std::uint16_t(value[i] + kept);
    out[i] = std::uint8_t(sum > 255 ? 255 : sum);
  }
}

void lay_plane(const YuvOverlay::Coverage& coverage, const std::vector<std::uint8_t>& value,
               std::uint8_t* plane, int stride) {
  tbb::parallel_for(std::size_t{0}, coverage.spans.size(), [&](std::size_t i) {
    const auto& span = coverage.spans[i];
    const std::size_t at = std::size_t(span.row) * coverage.width + span.first;
    blend_row(plane + std::ptrdiff_t(span.row) * stride + span.first, value.data() + at,
              coverage.clear.data() + at, span.end - span.first);
  });
}

}  // namespace

YuvOverlay::YuvOverlay(const Raster& overlay, std::uint32_t width, std::uint32_t height, YuvMatrix matrix) {
  const LumaWeights k = weights_of(matrix.colorspace);
  const int w = int(width), h = int(height), cw = w / 2, ch = h / 2;
  luma_.width = w;
  colour_.width = cw;
  luma_.clear.resize(std::size_t(w) * h);
  y_.resize(luma_.clear.size());
  colour_.clear.resize(std::size_t(cw) * ch);
  u_.resize(colour_.clear.size());
  v_.resize(colour_.clear.size());
  // A task fills one colour row and its two luma rows, which no other task touches. Luma is
  // reached only through these 2 x 2 blocks, hence the even sides.
  tbb::parallel_for(0, ch, [&](int cy) {
    for (int cx = 0; cx < cw; ++cx) {
      double alpha = 0, u = 0, v = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const int x = 2 * cx + dx, y = 2 * cy + dy;
          const std::uint8_t* pixel = overlay.rgba.data() + (std::size_t(y) * overlay.width + x) * 4;
          const double a = pixel[3] / 255.0;
          const Yuv yuv = yuv_of(pixel, k, matrix.full_range);
          const std::size_t at = std::size_t(y) * w + x;
          y_[at] = byte_of(a * yuv.y);
          luma_.clear[at] = std::uint8_t(255 - pixel[3]);
          alpha += a / 4;
          // Weighting by alpha keeps the colour of see-through pixels out of the mean: one opaque
          // pixel among three clear ones gives a quarter of its u, and clear 255 - 64 = 191.
          u += a * yuv.u / 4;
          v += a * yuv.v / 4;
        }
      const std::size_t at = std::size_t(cy) * cw + cx;
      u_[at] = byte_of(u);
      v_[at] = byte_of(v);
      colour_.clear[at] = std::uint8_t(255 - byte_of(alpha * 255));
    }
  });
  find_spans(luma_, h);
  find_spans(colour_, ch);
}

void YuvOverlay::lay_over(AVFrame& frame) const {
  lay_plane(luma_, y_, frame.data[0], frame.linesize[0]);
  lay_plane(colour_, u_, frame.data[1], frame.linesize[1]);
  lay_plane(colour_, v_, frame.data[2], frame.linesize[2]);
}

}  // namespace lv_media::libav
