#include "op.hpp"

#include <agg_renderer_scanline.h>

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

void Op::draw(Pixmap& target, model::Color color, const Transform& transform) const {
  const Path& p = path();
  if (color.a == 0 || p.empty() || !p.finite() || target.width == 0 || target.height == 0) return;

  agg_glue::Surface surface(target);
  agg_glue::Rasterizer ras;
  agg_glue::prepare(ras, target.width, target.height);
  agg::path_storage storage = agg_glue::to_agg(p);
  agg::conv_curve<agg::path_storage> curves(storage);
  const double scale = agg_glue::approximation_scale(transform);
  curves.approximation_scale(scale);
  agg::trans_affine mapping = agg_glue::to_agg(transform);

  std::visit(lv_base::Overloaded{
                 [&](const Fill&) {
                   agg::conv_transform<agg::conv_curve<agg::path_storage>> placed(curves, mapping);
                   ras.add_path(placed);
                 },
                 [&](const Stroke& s) {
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
             shape);

  agg::scanline_u8 scanline;
  agg::renderer_scanline_aa_solid<agg_glue::RendererBase> renderer(surface.base);
  renderer.color(agg_glue::premultiplied(color));
  agg::render_scanlines(ras, scanline, renderer);
}

}  // namespace lv_annotate::raster
