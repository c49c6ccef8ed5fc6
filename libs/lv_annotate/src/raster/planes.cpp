#include "planes.hpp"

#include <agg_image_filters.h>
#include <agg_span_interpolator_linear.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "agg_glue.hpp"
#include "shadow.hpp"

namespace lv_annotate::raster {
namespace {

// a·b/255 rounded, as the rasteriser's 8-bit blending computes it.
std::uint32_t multiply(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = a * b + 128;
  return ((t >> 8) + t) >> 8;
}

// Premultiplied source-over of one channel: `value` under the source alpha `alpha`. The sum wraps as the
// rasteriser's 8-bit channels do.
std::uint8_t over(std::uint8_t under, std::uint32_t value, std::uint32_t alpha) {
  return static_cast<std::uint8_t>(under + value - multiply(under, alpha));
}

// Plane pointers, so the pixel loops index raw bytes.
struct Rows {
  std::size_t count = 0;
  std::uint8_t* target[4] = {};
  const std::uint8_t* source[4] = {};
};

Rows rows_of(Planes& target, const Planes& source) {
  Rows rows;
  rows.count = std::min({target.channels.size(), source.channels.size(), std::size(rows.target)});
  for (std::size_t k = 0; k < rows.count; ++k) {
    rows.target[k] = target.channels[k].data();
    rows.source[k] = source.channels[k].data();
  }
  return rows;
}

// A move by whole pixels copies source pixels without resampling.
void copy_moved(Planes& target, const Planes& source, long long dx, long long dy) {
  const Rows rows = rows_of(target, source);
  const long long x_begin = std::max(0LL, dx);
  const long long x_end = std::min<long long>(target.width, dx + source.width);
  const long long y_begin = std::max(0LL, dy);
  const long long y_end = std::min<long long>(target.height, dy + source.height);
  for (long long y = y_begin; y < y_end; ++y) {
    for (long long x = x_begin; x < x_end; ++x) {
      const auto from = static_cast<std::size_t>((y - dy) * source.width + (x - dx));
      const auto to = static_cast<std::size_t>(y * target.width + x);
      const std::uint32_t alpha = rows.source[0][from];
      if (alpha == 0) continue;
      for (std::size_t k = 0; k < rows.count; ++k)
        rows.target[k][to] = over(rows.target[k][to], rows.source[k][from], alpha);
    }
  }
}

// Where one target pixel reads the source: AGG's bilinear taps, its edge pixels repeated beyond the
// source's edges, and their weights in 1/65536.
struct Taps {
  std::size_t top = 0, bottom = 0, left = 0, right = 0;
  std::uint32_t w00 = 0, w10 = 0, w01 = 0, w11 = 0;
};

// The source plane's columns that hold any alpha, row by row; first > last in a clear row.
struct Extent {
  int first, last;
};

std::vector<Extent> extents_of(const Planes& source) {
  std::vector<Extent> extents(source.height, Extent{static_cast<int>(source.width), -1});
  const std::uint8_t* alpha = source.channels[0].data();
  for (std::uint32_t y = 0; y < source.height; ++y) {
    const std::uint8_t* row = alpha + std::size_t{y} * source.width;
    int first = 0, last = static_cast<int>(source.width) - 1;
    while (first <= last && row[first] == 0) ++first;
    while (last >= first && row[last] == 0) --last;
    if (first <= last) extents[y] = {first, last};
  }
  return extents;
}

class Sampler {
 public:
  Sampler(Planes& target, const Planes& source, const agg::trans_affine& to_source)
      : target_(target),
        source_(source),
        rows_(rows_of(target, source)),
        extents_(extents_of(source)),
        to_source_(to_source) {}

  // One run of covered pixels of row `y` from column `x`, with the rasteriser's footprint coverage.
  void run(int x, int y, int len, const std::uint8_t* covers) {
    if (y < 0 || static_cast<std::uint32_t>(y) >= target_.height) return;
    // Where AGG's interpolator starts the run, in 1/256 of a source pixel. Through a move it then steps
    // one whole source pixel per target pixel along one source row: the run's two ends round alike, or
    // the far end one 1/256 further, which its line stepping would add only after the run's last pixel.
    // So every pixel of the run has the same weights, and pixels whose taps fall only on clear columns
    // can be passed over.
    double start_x = x + 0.5, start_y = y + 0.5;
    to_source_.transform(&start_x, &start_y);
    constexpr int kScale = agg::span_interpolator_linear<>::subpixel_scale;
    const int x_hr = agg::iround(start_x * kScale), y_hr = agg::iround(start_y * kScale);
    Taps taps = weights(x_hr, y_hr);
    const int r0 = clamped_row((y_hr - agg::image_subpixel_scale / 2) >> agg::image_subpixel_shift);
    const int r1 = clamped_row(((y_hr - agg::image_subpixel_scale / 2) >> agg::image_subpixel_shift) + 1);
    const int first = std::min(extents_[r0].first, extents_[r1].first);
    const int last = std::max(extents_[r0].last, extents_[r1].last);
    if (first > last) return;
    // Columns left of the source read its first column, columns right of it its last.
    const int last_column = static_cast<int>(source_.width) - 1;
    const long long from_column = first == 0 ? LLONG_MIN / 2 : first - 1LL;
    const long long to_column = last == last_column ? LLONG_MAX / 2 : last;
    const int column0 = (x_hr - agg::image_subpixel_scale / 2) >> agg::image_subpixel_shift;
    const int begin = static_cast<int>(std::max<long long>(std::max(0, -x), from_column - column0));
    const int end = static_cast<int>(
        std::min<long long>(std::min(len, static_cast<int>(target_.width) - x), to_column - column0 + 1));
    const std::size_t row =
        std::size_t{target_.width} * static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(x);
    for (int i = begin; i < end; ++i) {
      taps.left = clamped_column(column0 + i);
      taps.right = clamped_column(column0 + i + 1);
      blend(row + static_cast<std::size_t>(i), taps, covers[i]);
    }
  }

 private:
  Taps weights(int x_hr, int y_hr) const {
    x_hr -= agg::image_subpixel_scale / 2;
    y_hr -= agg::image_subpixel_scale / 2;
    const std::uint32_t fx = static_cast<std::uint32_t>(x_hr) & agg::image_subpixel_mask;
    const std::uint32_t fy = static_cast<std::uint32_t>(y_hr) & agg::image_subpixel_mask;
    const int y_lr = y_hr >> agg::image_subpixel_shift;
    Taps taps;
    taps.top = std::size_t{source_.width} * static_cast<std::size_t>(clamped_row(y_lr));
    taps.bottom = std::size_t{source_.width} * static_cast<std::size_t>(clamped_row(y_lr + 1));
    taps.w00 = (256 - fx) * (256 - fy);
    taps.w10 = fx * (256 - fy);
    taps.w01 = (256 - fx) * fy;
    taps.w11 = fx * fy;
    return taps;
  }

  int clamped_row(int y) const { return std::clamp(y, 0, static_cast<int>(source_.height) - 1); }
  std::size_t clamped_column(int x) const {
    return static_cast<std::size_t>(std::clamp(x, 0, static_cast<int>(source_.width) - 1));
  }

  static std::uint32_t sample(const std::uint8_t* plane, const Taps& t) {
    return (32768 + t.w00 * plane[t.top + t.left] + t.w10 * plane[t.top + t.right] +
            t.w01 * plane[t.bottom + t.left] + t.w11 * plane[t.bottom + t.right]) >>
           16;
  }

  // AGG leaves a pixel alone where the sampled alpha is 0.
  void blend(std::size_t to, const Taps& taps, std::uint32_t cover) const {
    const std::uint32_t sampled_alpha = sample(rows_.source[0], taps);
    if (sampled_alpha == 0) return;
    const std::uint32_t alpha = multiply(sampled_alpha, cover);
    rows_.target[0][to] = over(rows_.target[0][to], alpha, alpha);
    for (std::size_t k = 1; k < rows_.count; ++k) {
      rows_.target[k][to] = over(rows_.target[k][to], multiply(sample(rows_.source[k], taps), cover), alpha);
    }
  }

  Planes& target_;
  const Planes& source_;
  Rows rows_;
  std::vector<Extent> extents_;
  const agg::trans_affine& to_source_;
};

void sample_moved(Planes& target, const Planes& source, Vec2 offset) {
  agg::trans_affine to_target = agg_glue::to_agg(Transform::translate(offset.x, offset.y));
  agg::trans_affine to_source = to_target;
  to_source.invert();

  agg_glue::Rasterizer ras;
  agg_glue::prepare(ras, target.width, target.height);
  agg::path_storage footprint = agg_glue::to_agg(
      Path::rectangle(0, 0, static_cast<float>(source.width), static_cast<float>(source.height)));
  agg::conv_transform<agg::path_storage> placed(footprint, to_target);
  ras.add_path(placed);
  if (!ras.rewind_scanlines()) return;

  Sampler sampler(target, source, to_source);
  agg::scanline_u8 scanline;
  scanline.reset(ras.min_x(), ras.max_x());
  while (ras.sweep_scanline(scanline)) {
    auto run = scanline.begin();
    for (unsigned n = scanline.num_spans(); n > 0; --n, ++run)
      sampler.run(run->x, scanline.y(), run->len, run->covers);
  }
}

}  // namespace

Planes Planes::transparent(std::uint32_t width, std::uint32_t height, std::size_t count) {
  return Planes{
      width, height,
      std::vector<std::vector<std::uint8_t>>(count, std::vector<std::uint8_t>(std::size_t{width} * height))};
}

Planes Planes::alpha_of(const Pixmap& map) { return Planes{map.width, map.height, {alpha_plane(map)}}; }

void draw_moved(Planes& target, const Planes& source, Vec2 offset) {
  if (source.width == 0 || source.height == 0 || target.width == 0 || target.height == 0) return;
  const Transform move = Transform::translate(offset.x, offset.y);
  if (move.is_whole_pixel_move() && std::abs(offset.x) < 1e15f && std::abs(offset.y) < 1e15f) {
    copy_moved(target, source, static_cast<long long>(offset.x), static_cast<long long>(offset.y));
  } else {
    sample_moved(target, source, offset);
  }
}

}  // namespace lv_annotate::raster
