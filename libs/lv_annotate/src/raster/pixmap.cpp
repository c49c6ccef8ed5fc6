#include "pixmap.hpp"

#include <agg_gamma_functions.h>
#include <agg_image_accessors.h>
#include <agg_renderer_scanline.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter_rgba.h>

#include <cmath>

#include "agg_glue.hpp"
#include "blend8.hpp"
#include "resampling.hpp"
#include "whole_move.hpp"

namespace lv_annotate::raster {
namespace {

// Source-over without resampling: the source moved by whole pixels.
void copy_over(Pixmap& target, const Pixmap& source, WholeMove move, std::uint32_t cover, RowSpan rows) {
  const std::uint8_t* from_pixels = source.data.data();
  std::uint8_t* to_pixels = target.data.data();
  for_each_moved_pixel(target, source, move, rows, [&](std::size_t to, std::size_t from) {
    const std::uint8_t* s = from_pixels + from * 4;
    std::uint8_t* d = to_pixels + to * 4;
    const std::uint32_t alpha = multiply(s[3], cover);
    if (alpha == 0) return;
    for (int c = 0; c < 4; ++c) d[c] = over(d[c], multiply(s[c], cover), alpha);
  });
}

// Renders only the scanlines within `rows`: the source is not sampled for the others at all.
template <class SpanGenerator>
void render_spans(agg_glue::Rasterizer& ras, agg_glue::RendererBase& base, SpanGenerator& generator,
                  RowSpan rows) {
  if (!ras.rewind_scanlines()) return;
  const long long first = std::max<long long>(ras.min_y(), rows.first);
  const long long end = std::min<long long>(ras.max_y() + 1LL, rows.end);
  if (first >= end || !ras.navigate_scanline(static_cast<int>(first))) return;
  agg::scanline_u8 scanline;
  scanline.reset(ras.min_x(), ras.max_x());
  agg::span_allocator<agg::rgba8> allocator;
  generator.prepare();
  while (ras.sweep_scanline(scanline) && scanline.y() < end) {
    agg::render_scanline_aa(scanline, base, allocator, generator);
  }
}

// The rows of the target that the placed source can reach, with one to spare at each end for the
// rasteriser's cells on its edges; every row when the placement throws a corner out of range.
RowSpan rows_reached(const agg::trans_affine& to_target, const Pixmap& source) {
  double top = INFINITY, bottom = -INFINITY;
  for (const double x : {0.0, double(source.width)}) {
    for (const double y : {0.0, double(source.height)}) {
      double cx = x, cy = y;
      to_target.transform(&cx, &cy);
      top = std::min(top, cy);
      bottom = std::max(bottom, cy);
    }
  }
  if (!std::isfinite(top) || !std::isfinite(bottom)) return {};
  const double first = std::clamp(std::floor(top) - 1, 0.0, double{UINT32_MAX});
  const double end = std::clamp(std::ceil(bottom) + 2, 0.0, double{UINT32_MAX});
  return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end)};
}

}  // namespace

RowSpan draw_pixmap_rows(const Pixmap& source, const Transform& placement, std::uint32_t target_height) {
  if (const auto move = whole_move_of(placement)) {
    const auto clamped = [&](long long y) {
      return static_cast<std::uint32_t>(std::clamp<long long>(y, 0, target_height));
    };
    return {clamped(move->dy), clamped(move->dy + source.height)};
  }
  return rows_reached(agg_glue::to_agg(placement), source);
}

Pixmap Pixmap::transparent(std::uint32_t width, std::uint32_t height) {
  return Pixmap{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0)};
}

void draw_pixmap(Pixmap& target, const Pixmap& source, const Transform& placement, float opacity,
                 Sampling sampling, RowSpan rows) {
  if (!(opacity > 0) || source.width == 0 || source.height == 0 || target.width == 0 || target.height == 0)
    return;
  const auto cover = static_cast<std::uint32_t>(std::lround(std::min(opacity, 1.0f) * 255));
  if (cover == 0) return;
  if (const auto move = whole_move_of(placement)) {
    copy_over(target, source, *move, cover, rows);
    return;
  }

  agg::trans_affine to_target = agg_glue::to_agg(placement);
  if (!std::isfinite(to_target.determinant()) || std::abs(to_target.determinant()) < 1e-12) return;
  // Pictures are laid down band by band: the bands they miss cost nothing, not even their outline.
  rows = rows.within(draw_pixmap_rows(source, placement, target.height));
  if (rows.empty()) return;
  agg::trans_affine to_source = to_target;
  to_source.invert();

  agg_glue::Surface surface(target);
  agg_glue::Rasterizer ras;
  agg_glue::prepare(ras, target.width, target.height);
  // The opacity scales the coverage of the source's footprint.
  ras.gamma(agg::gamma_multiply(cover / 255.0));
  const Path footprint =
      Path::rectangle(0, 0, static_cast<float>(source.width), static_cast<float>(source.height));
  agg::path_storage footprint_path = agg_glue::to_agg(footprint);
  agg::conv_transform<agg::path_storage> placed(footprint_path, to_target);
  ras.add_path(placed);

  resampling::Interpolator interpolator(to_source);
  switch (sampling) {
    case Sampling::nearest: {
      // The source as read-only pixels; AGG's surface type wants a mutable buffer but only reads it here.
      Pixmap& readable = const_cast<Pixmap&>(source);
      agg::rendering_buffer source_buffer(readable.data.data(), source.width, source.height,
                                          static_cast<int>(source.width * 4));
      agg_glue::PixelFormat source_format(source_buffer);
      // Beyond its edges the source repeats its edge pixels: the footprint alone cuts the picture off, so
      // a filter reaching past an edge does not fade an enlarged picture into transparency.
      using Accessor = agg::image_accessor_clone<agg_glue::PixelFormat>;
      Accessor accessor(source_format);
      agg::span_image_filter_rgba_nn<Accessor, resampling::Interpolator> spans(accessor, interpolator);
      render_spans(ras, surface.base, spans, rows);
      break;
    }
    case Sampling::bilinear: {
      resampling::BilinearSpans spans(source, interpolator);
      render_spans(ras, surface.base, spans, rows);
      break;
    }
    case Sampling::bicubic: {
      resampling::BicubicSpans spans(source, interpolator);
      render_spans(ras, surface.base, spans, rows);
      break;
    }
  }
}

}  // namespace lv_annotate::raster
