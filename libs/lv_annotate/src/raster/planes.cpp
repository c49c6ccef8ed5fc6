#include "planes.hpp"

#include <agg_image_filters.h>
#include <agg_span_interpolator_linear.h>

#include <algorithm>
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
      for (std::size_t k = 0; k < rows.count; ++k) rows.target[k][to] = over(rows.target[k][to], rows.source[k][from], alpha);
    }
  }
}

// One run of covered pixels of row `y`, from column `x`: the rasteriser's footprint coverage `covers`,
// the source sampled where the interpolator says, with AGG's bilinear weights in 1/256 of a pixel and
// its edge pixels repeated beyond the source's edges.
void blend_run(Planes& target, const Planes& source, const Rows& rows, agg::span_interpolator_linear<>& where,
               int x, int y, int len, const std::uint8_t* covers) {
  // The interpolator steps over the whole run, as AGG's span generator does, even where the run leaves
  // the target.
  where.begin(x + 0.5, y + 0.5, static_cast<unsigned>(len));
  const bool row_inside = y >= 0 && static_cast<std::uint32_t>(y) < target.height;
  const int last_column = static_cast<int>(source.width) - 1, last_row = static_cast<int>(source.height) - 1;
  for (int i = 0; i < len; ++i, ++where) {
    const int column = x + i;
    if (!row_inside || column < 0 || static_cast<std::uint32_t>(column) >= target.width) continue;
    int x_hr = 0, y_hr = 0;
    where.coordinates(&x_hr, &y_hr);
    x_hr -= agg::image_subpixel_scale / 2;
    y_hr -= agg::image_subpixel_scale / 2;
    const int x_lr = x_hr >> agg::image_subpixel_shift, y_lr = y_hr >> agg::image_subpixel_shift;
    const std::uint32_t fx = static_cast<std::uint32_t>(x_hr) & agg::image_subpixel_mask;
    const std::uint32_t fy = static_cast<std::uint32_t>(y_hr) & agg::image_subpixel_mask;
    const std::size_t left = static_cast<std::size_t>(std::clamp(x_lr, 0, last_column));
    const std::size_t right = static_cast<std::size_t>(std::clamp(x_lr + 1, 0, last_column));
    const std::size_t top = std::size_t{source.width} * static_cast<std::size_t>(std::clamp(y_lr, 0, last_row));
    const std::size_t bottom =
        std::size_t{source.width} * static_cast<std::size_t>(std::clamp(y_lr + 1, 0, last_row));
    const std::uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
    const auto sample = [&](const std::uint8_t* plane) {
      return (32768 + w00 * plane[top + left] + w10 * plane[top + right] + w01 * plane[bottom + left] +
              w11 * plane[bottom + right]) >>
             16;
    };
    const std::uint32_t sampled_alpha = sample(rows.source[0]);
    if (sampled_alpha == 0) continue;
    const std::uint32_t cover = covers[i];
    const std::uint32_t alpha = multiply(sampled_alpha, cover);
    const std::size_t to = std::size_t{target.width} * static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(column);
    rows.target[0][to] = over(rows.target[0][to], alpha, alpha);
    for (std::size_t k = 1; k < rows.count; ++k) {
      rows.target[k][to] = over(rows.target[k][to], multiply(sample(rows.source[k]), cover), alpha);
    }
  }
}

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

  const Rows rows = rows_of(target, source);
  agg::span_interpolator_linear<> where(to_source);
  agg::scanline_u8 scanline;
  scanline.reset(ras.min_x(), ras.max_x());
  while (ras.sweep_scanline(scanline)) {
    auto run = scanline.begin();
    for (unsigned n = scanline.num_spans(); n > 0; --n, ++run) {
      blend_run(target, source, rows, where, run->x, scanline.y(), run->len, run->covers);
    }
  }
}

}  // namespace

Planes Planes::transparent(std::uint32_t width, std::uint32_t height, std::size_t count) {
  return Planes{width, height,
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
