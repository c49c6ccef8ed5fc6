#include "planes.hpp"

#include <agg_image_filters.h>
#include <agg_span_interpolator_linear.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

#include "agg_glue.hpp"
#include "blend8.hpp"
#include "shadow.hpp"
#include "whole_move.hpp"

namespace lv_annotate::raster {
namespace {

// Plane pointers, so the pixel loops index raw bytes.
struct Rows {
  std::size_t count = 0;
  std::uint8_t* target[kMaxPlanes] = {};
  const std::uint8_t* source[kMaxPlanes] = {};
};

Rows rows_of(Planes& target, const Planes& source) {
  Rows rows;
  rows.count = source.channels.size();
  for (std::size_t k = 0; k < rows.count; ++k) {
    rows.target[k] = target.channels[k].data();
    rows.source[k] = source.channels[k].data();
  }
  return rows;
}

// A move by whole pixels copies source pixels without resampling.
void copy_moved(Planes& target, const Planes& source, WholeMove move) {
  const Rows rows = rows_of(target, source);
  for_each_moved_pixel(target, source, move, RowSpan{}, [&](std::size_t to, std::size_t from) {
    const std::uint32_t alpha = rows.source[0][from];
    if (alpha == 0) return;
    for (std::size_t k = 0; k < rows.count; ++k)
      rows.target[k][to] = over(rows.target[k][to], rows.source[k][from], alpha);
  });
}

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

// AGG's bilinear weights in 1/65536: top left, top right, bottom left, bottom right.
struct Weights {
  std::uint32_t w00 = 0, w10 = 0, w01 = 0, w11 = 0;
};

// The loops over a run's pixels, on buffers that do not overlap, so they vectorise.
void interpolate(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom, Weights w,
                 std::uint8_t* __restrict sampled, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    sampled[i] = static_cast<std::uint8_t>(
        (32768 + w.w00 * top[i] + w.w10 * top[i + 1] + w.w01 * bottom[i] + w.w11 * bottom[i + 1]) >> 16);
  }
}

// The alpha plane's blend; `alpha` keeps each pixel's alpha, weakened by its coverage, for the colours.
void blend_alpha(std::uint8_t* __restrict target, const std::uint8_t* __restrict sampled,
                 const std::uint8_t* __restrict covers, std::uint8_t* __restrict alpha, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t a = multiply(sampled[i], covers[i]);
    alpha[i] = static_cast<std::uint8_t>(a);
    target[i] = over(target[i], a, a);
  }
}

void blend_colour(std::uint8_t* __restrict target, const std::uint8_t* __restrict sampled,
                  const std::uint8_t* __restrict covers, const std::uint8_t* __restrict alpha,
                  std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    target[i] = over(target[i], multiply(sampled[i], covers[i]), alpha[i]);
}

class Sampler {
 public:
  Sampler(Planes& target, const Planes& source)
      : target_(target),
        source_(source),
        rows_(rows_of(target, source)),
        extents_(extents_of(source)),
        top_(target.width + 1),
        bottom_(target.width + 1),
        sampled_(target.width),
        alpha_(target.width) {}

  // The source drawn once more, moved by `offset`: the rasteriser gives the footprint's coverage, row by
  // row, in runs.
  void draw(Vec2 offset) {
    agg::trans_affine to_target = agg_glue::to_agg(Transform::translate(offset.x, offset.y));
    to_source_ = to_target;
    to_source_.invert();
    agg_glue::Rasterizer ras;
    agg_glue::prepare(ras, target_.width, target_.height);
    agg::path_storage footprint = agg_glue::to_agg(
        Path::rectangle(0, 0, static_cast<float>(source_.width), static_cast<float>(source_.height)));
    agg::conv_transform<agg::path_storage> placed(footprint, to_target);
    ras.add_path(placed);
    if (!ras.rewind_scanlines()) return;
    agg::scanline_u8 scanline;
    scanline.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(scanline)) {
      auto run = scanline.begin();
      for (unsigned n = scanline.num_spans(); n > 0; --n, ++run) {
        this->run(run->x, scanline.y(), run->len, run->covers);
      }
    }
  }

 private:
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
    const int x_hr = agg::iround(start_x * kScale) - agg::image_subpixel_scale / 2;
    const int y_hr = agg::iround(start_y * kScale) - agg::image_subpixel_scale / 2;
    const int y_lr = y_hr >> agg::image_subpixel_shift;
    top_row_ = clamped_row(y_lr);
    bottom_row_ = clamped_row(y_lr + 1);
    const int first = std::min(extents_[top_row_].first, extents_[bottom_row_].first);
    const int last = std::max(extents_[top_row_].last, extents_[bottom_row_].last);
    if (first > last) return;
    const std::uint32_t fx = static_cast<std::uint32_t>(x_hr) & agg::image_subpixel_mask;
    const std::uint32_t fy = static_cast<std::uint32_t>(y_hr) & agg::image_subpixel_mask;
    weights_ = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};

    // Columns left of the source read its first column, columns right of it its last.
    const int last_column = static_cast<int>(source_.width) - 1;
    const long long from_column = first == 0 ? LLONG_MIN / 2 : first - 1LL;
    const long long to_column = last == last_column ? LLONG_MAX / 2 : last;
    const int column0 = x_hr >> agg::image_subpixel_shift;
    const int begin = static_cast<int>(std::max<long long>(std::max(0, -x), from_column - column0));
    const int end = static_cast<int>(
        std::min<long long>(std::min(len, static_cast<int>(target_.width) - x), to_column - column0 + 1));
    if (begin >= end) return;
    const auto count = static_cast<std::size_t>(end - begin);
    const std::size_t to =
        std::size_t{target_.width} * static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(x + begin);
    covers += begin;

    // AGG leaves a pixel alone where the sampled alpha is 0; so does the blend below, the colour samples
    // being no larger than the alpha's.
    sample(rows_.source[0], column0 + begin, count);
    blend_alpha(rows_.target[0] + to, sampled_.data(), covers, alpha_.data(), count);
    for (std::size_t k = 1; k < rows_.count; ++k) {
      sample(rows_.source[k], column0 + begin, count);
      blend_colour(rows_.target[k] + to, sampled_.data(), covers, alpha_.data(), count);
    }
  }

  int clamped_row(int y) const { return std::clamp(y, 0, static_cast<int>(source_.height) - 1); }

  // The bilinear samples of `count` pixels of one plane, the first reading columns `column` and
  // `column` + 1 of the run's two source rows, with the source's edge pixels repeated beyond its edges.
  void sample(const std::uint8_t* plane, int column, std::size_t count) {
    const int last_column = static_cast<int>(source_.width) - 1;
    const std::uint8_t* top = plane + std::size_t{source_.width} * static_cast<std::uint32_t>(top_row_);
    const std::uint8_t* bottom = plane + std::size_t{source_.width} * static_cast<std::uint32_t>(bottom_row_);
    const int columns = static_cast<int>(count) + 1;
    const int inside_from = std::clamp(-column, 0, columns);
    const int inside_to = std::clamp(last_column + 1 - column, inside_from, columns);
    std::fill_n(top_.begin(), inside_from, top[0]);
    std::fill_n(bottom_.begin(), inside_from, bottom[0]);
    std::copy(top + (column + inside_from), top + (column + inside_to), top_.begin() + inside_from);
    std::copy(bottom + (column + inside_from), bottom + (column + inside_to), bottom_.begin() + inside_from);
    std::fill(top_.begin() + inside_to, top_.begin() + columns, top[last_column]);
    std::fill(bottom_.begin() + inside_to, bottom_.begin() + columns, bottom[last_column]);
    interpolate(top_.data(), bottom_.data(), weights_, sampled_.data(), count);
  }

  Planes& target_;
  const Planes& source_;
  Rows rows_;
  std::vector<Extent> extents_;
  agg::trans_affine to_source_;
  // The current run: its two source rows, its weights in 1/65536, and its work rows.
  int top_row_ = 0, bottom_row_ = 0;
  Weights weights_;
  std::vector<std::uint8_t> top_, bottom_, sampled_, alpha_;
};

}  // namespace

Planes Planes::transparent(std::uint32_t width, std::uint32_t height, std::size_t count) {
  return Planes{
      width, height,
      std::vector<std::vector<std::uint8_t>>(count, std::vector<std::uint8_t>(std::size_t{width} * height))};
}

Planes Planes::alpha_of(const Pixmap& map) { return Planes{map.width, map.height, {alpha_plane(map)}}; }

void draw_moved(Planes& target, const Planes& source, std::span<const Vec2> offsets) {
  // Pictures with other planes can only come from a caller's bug, which would otherwise leave planes
  // undrawn without a sign; no build leaves this check out.
  const std::size_t count = source.channels.size();
  if (count == 0 || count > kMaxPlanes || target.channels.size() != count) std::abort();
  if (source.width == 0 || source.height == 0 || target.width == 0 || target.height == 0) return;
  std::optional<Sampler> sampler;
  for (const Vec2 offset : offsets) {
    if (const auto move = whole_move_of(Transform::translate(offset.x, offset.y))) {
      copy_moved(target, source, *move);
      continue;
    }
    if (!sampler) sampler.emplace(target, source);
    sampler->draw(offset);
  }
}

}  // namespace lv_annotate::raster
