#include "op.hpp"

#include <agg_pixfmt_gray.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>

#include "agg_glue.hpp"
#include "lv_base/overloaded.hpp"

namespace lv_annotate::raster {
namespace {

float clamped_width(float width) {
  return std::clamp(std::isnan(width) ? 0.0f : width, 0.0f, kMaxStrokeWidth);
}

}  // namespace

const Path& Op::path() const {
  return std::visit([](const auto& s) -> const Path& { return s.path; }, shape);
}

float Op::half_width() const {
  const auto* stroke = std::get_if<Stroke>(&shape);
  return stroke ? clamped_width(stroke->width) * 0.5f : 0.0f;
}

namespace {

// Adds the operation's outline, mapped by `transform`, to a rasteriser clipped to a width x height
// picture. False when there is nothing to paint.
bool outline_into(agg_glue::Rasterizer& ras, const Op& op, const Transform& transform, std::uint32_t width,
                  std::uint32_t height) {
  const Path& p = op.path();
  if (p.empty() || !p.finite() || width == 0 || height == 0) return false;
  agg_glue::prepare(ras, width, height);
  agg::path_storage storage = agg_glue::to_agg(p);
  agg::conv_curve<agg::path_storage> curves(storage);
  const double scale = agg_glue::approximation_scale(transform);
  curves.approximation_scale(scale);
  agg::trans_affine mapping = agg_glue::to_agg(transform);

  std::visit(lv_base::Overloaded{
                 [&](const Op::Fill&) {
                   agg::conv_transform<agg::conv_curve<agg::path_storage>> placed(curves, mapping);
                   ras.add_path(placed);
                 },
                 [&](const Op::Stroke& s) {
                   agg::conv_stroke<agg::conv_curve<agg::path_storage>> outline(curves);
                   outline.width(clamped_width(s.width));
                   outline.line_join(agg::round_join);
                   outline.line_cap(agg::round_cap);
                   outline.miter_limit(4.0);
                   outline.approximation_scale(scale);
                   agg::conv_transform<decltype(outline)> placed(outline, mapping);
                   ras.add_path(placed);
                 },
             },
             op.shape);
  return true;
}

}  // namespace

Coverage Op::cover(const Transform& transform, std::uint32_t width, std::uint32_t height) const {
  Coverage coverage;
  agg_glue::Rasterizer ras;
  if (!outline_into(ras, *this, transform, width, height) || !ras.rewind_scanlines()) return coverage;
  // Packed scanlines keep the inside of a shape as one run per row and coverage value.
  agg::scanline32_p8 scanline;
  scanline.reset(ras.min_x(), ras.max_x());
  while (ras.sweep_scanline(scanline)) {
    auto span = scanline.begin();
    for (unsigned n = scanline.num_spans(); n > 0; --n, ++span) {
      if (span->len < 0) {
        coverage.add_solid_run(span->x, scanline.y(), static_cast<std::uint32_t>(-span->len), *span->covers);
      } else {
        coverage.add_run(span->x, scanline.y(), {span->covers, static_cast<std::size_t>(span->len)});
      }
    }
  }
  return coverage;
}

namespace {

template <class Base, class Colour>
void paint_solid(agg_glue::Rasterizer& ras, Base& base, const Colour& colour) {
  agg::scanline_u8 scanline;
  agg::renderer_scanline_aa_solid<Base> renderer(base);
  renderer.color(colour);
  agg::render_scanlines(ras, scanline, renderer);
}

}  // namespace

// Straight onto the target, without keeping the coverage: the side layers are painted this way.
void Op::draw(Pixmap& target, model::Color color, const Transform& transform) const {
  if (color.a == 0) return;
  agg_glue::Rasterizer ras;
  if (!outline_into(ras, *this, transform, target.width, target.height)) return;
  agg_glue::Surface surface(target);
  paint_solid(ras, surface.base, agg_glue::premultiplied(color));
}

// The premultiplied blend gives a layer's alpha a + c - a·c/255 under an opaque colour of coverage c;
// premultiplied grey of full value and alpha gives its one channel the same.
void Op::draw_alpha(std::span<std::uint8_t> plane, std::uint32_t width, std::uint32_t height,
                    const Transform& transform) const {
  agg_glue::Rasterizer ras;
  if (!outline_into(ras, *this, transform, width, height)) return;
  agg::rendering_buffer buffer(plane.data(), width, height, static_cast<int>(width));
  agg::pixfmt_gray8_pre format(buffer);
  agg::renderer_base<agg::pixfmt_gray8_pre> base(format);
  paint_solid(ras, base, agg::gray8(255, 255));
}

}  // namespace lv_annotate::raster
