#pragma once
// The bridge to the AGG rasteriser, for the .cpp files that paint: our paths, transforms and pixel
// maps in AGG's terms. Never include this from a header: AGG's types stay out of the interfaces.

#include <agg_basics.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <algorithm>

#include "lv_annotate/geometry.hpp"
#include "path.hpp"
#include "pixmap.hpp"

namespace lv_annotate::raster::agg_glue {

using PixelFormat = agg::pixfmt_rgba32_pre;
using RendererBase = agg::renderer_base<PixelFormat>;
// Clipping in double precision: coordinates far outside the canvas (up to ten million pixels, or more
// after a transform) would overflow AGG's fixed-point integers before an integer clipper saw them.
using Rasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;

inline agg::trans_affine to_agg(const Transform& t) {
  return agg::trans_affine(t.sx, t.ky, t.kx, t.sy, t.tx, t.ty);
}

agg::path_storage to_agg(const Path& path);

// The colour premultiplied, as the premultiplied pixel format blends it.
inline agg::rgba8 premultiplied(model::Color c) { return agg::rgba8(c.r, c.g, c.b, c.a).premultiply(); }

// A pixel map seen as an AGG drawing surface; the map must outlive it and keep its size.
struct Surface {
  explicit Surface(Pixmap& map)
      : buffer(map.data.data(), map.width, map.height, static_cast<int>(map.width * 4)),
        format(buffer),
        base(format) {}
  agg::rendering_buffer buffer;
  PixelFormat format;
  RendererBase base;
};

// A rasteriser clipped to a surface of the given size, filling with the nonzero rule.
inline void prepare(Rasterizer& ras, std::uint32_t width, std::uint32_t height) {
  ras.clip_box(0, 0, width, height);
  ras.filling_rule(agg::fill_non_zero);
}

// How finely curves are flattened: a transform that enlarges needs finer steps.
inline double approximation_scale(const Transform& t) { return std::max(1.0, to_agg(t).scale()); }

}  // namespace lv_annotate::raster::agg_glue
