#include "finish.hpp"

#include <algorithm>
#include <cmath>

#include "draw/number_rules.hpp"
#include "shadow.hpp"

namespace lv_annotate::raster {
namespace {

// Within the translucency layer each body colour is raised so that the most opaque one becomes
// opaque; the layer is then drawn at that opacity, which gives each colour back its own alpha.
model::Color raised(model::Color c, std::uint8_t opacity) {
  const unsigned alpha = (c.a * 255u + opacity / 2u) / opacity;
  c.a = static_cast<std::uint8_t>(std::min(alpha, 255u));
  return c;
}

void paint_direct(Canvas& canvas, const Finish& f) {
  for (const Op& op : f.halo) canvas.paint(op, f.halo_color);
  for (const auto& [op, color] : f.body) canvas.paint(op, color);
}

void paint_shadow(Canvas& canvas, const Finish& f, float distance) {
  const auto box = canvas.bbox(f.silhouette, 3 * distance, distance);
  if (!box) return;
  if (box->area() > kMaxLayerPixels) {
    canvas.shadow_skipped = true;
    return;
  }
  const std::uint32_t width = box->x1 - box->x0, height = box->y1 - box->y0;
  // Only the alpha of the silhouette, painted black, makes the shadow.
  std::vector<std::uint8_t> plane(std::size_t{width} * height);
  // Straight down in the picture, whatever the rotation: the move comes after the canvas transform.
  const Transform placement =
      canvas.transform.then_translate(-static_cast<float>(box->x0), distance - static_cast<float>(box->y0));
  for (const Op& op : f.silhouette) op.draw_alpha(plane, width, height, placement);
  blur_alpha(plane, width, height, distance * 0.5);
  canvas.marks.darken(*box, std::move(plane), f.opacity * kShadowStrength / 255.0f / 255.0f);
}

void paint_translucent(Canvas& canvas, const Finish& f) {
  const auto box = canvas.bbox(f.silhouette, 0, 0);
  if (!box) return;
  if (box->area() > kMaxLayerPixels) {
    canvas.layer_skipped = true;
    paint_direct(canvas, f);
    return;
  }
  Pixmap layer = Pixmap::transparent(box->x1 - box->x0, box->y1 - box->y0);
  const Transform placement =
      canvas.transform.then_translate(-static_cast<float>(box->x0), -static_cast<float>(box->y0));
  for (const Op& op : f.halo) op.draw(layer, f.halo_color, placement);
  for (const auto& [op, color] : f.body) op.draw(layer, raised(color, f.opacity), placement);
  canvas.marks.draw(std::move(layer),
                    Transform::translate(static_cast<float>(box->x0), static_cast<float>(box->y0)),
                    f.opacity / 255.0f, Sampling::nearest);
}

}  // namespace

void Finish::add_halo(Op op) {
  if (halo_color.a == 0) return;
  silhouette.push_back(op);
  halo.push_back(std::move(op));
}

void Finish::add_body(Op op, model::Color color) {
  if (halo.empty() || std::holds_alternative<Op::Fill>(op.shape)) silhouette.push_back(op);
  opacity = std::max(opacity, color.a);
  body.push_back({std::move(op), color});
}

Finish Finish::filled(const Path& path, model::Color fill, model::Color halo_color, float halo_width,
                      float shadow) {
  Finish f;
  f.halo_color = halo_color;
  f.shadow = shadow;
  f.add_halo(Op::stroke(path, 2 * halo_width));
  f.add_body(Op::fill(path), fill);
  return f;
}

Finish Finish::stroked(const Path& path, const std::optional<StrokeStyle>& stroke,
                       const std::optional<model::Color>& fill, model::Color halo_color, float halo_width,
                       float shadow) {
  Finish f;
  f.halo_color = halo_color;
  f.shadow = shadow;
  if (fill) f.add_body(Op::fill(path), *fill);
  if (!stroke) return f;
  f.add_halo(Op::stroke(path, 2 * halo_width + stroke->width));
  f.add_body(Op::stroke(path, stroke->width), stroke->color);
  return f;
}

Finish Finish::merge(Finish a, Finish b) {
  const auto append = [](auto& to, auto& from) { std::ranges::move(from, std::back_inserter(to)); };
  append(a.silhouette, b.silhouette);
  append(a.halo, b.halo);
  append(a.body, b.body);
  a.opacity = std::max(a.opacity, b.opacity);
  // A distance that is not a number loses to any other.
  if (std::isnan(a.shadow) || b.shadow > a.shadow) a.shadow = b.shadow;
  return a;
}

void Canvas::finish(const Finish& f) {
  const float distance = std::isnan(f.shadow) ? 0.0f : std::clamp(f.shadow, 0.0f, kMaxStrokeWidth);
  if (!f.silhouette.empty() && f.opacity != 0) paint_shadow(*this, f, distance);
  if (f.opacity == 0) return;
  if (f.opacity == 255) {
    paint_direct(*this, f);
  } else {
    paint_translucent(*this, f);
  }
}

float finish_reach(float halo_width, float shadow) {
  // The blur of deviation shadow / 2 spreads at most 1.5·shadow + 3 pixels past the dropped silhouette.
  return halo_width + 3 * shadow + 4;
}

float line_halo(float stroke_width) { return std::max(0.18f * stroke_width, 1.0f); }
float line_shadow(float stroke_width) { return std::max(0.12f * stroke_width, 1.0f); }

void finish_shape(Canvas& canvas, const Path& path, const std::optional<model::Stroke>& stroke,
                  const std::optional<model::Color>& fill, model::Color halo_color) {
  // A stroke counts when its width is positive, however small: even one that is 0 as a float.
  const bool counts = stroke && counts_as_positive(stroke->width);
  const float width = counts ? stroke_width(stroke->width) : 0.0f;
  const float halo_width = line_halo(width);
  const float shadow = line_shadow(width);
  if (counts) {
    canvas.finish(
        Finish::stroked(path, StrokeStyle{stroke->color, width}, fill, halo_color, halo_width, shadow));
  } else if (fill) {
    canvas.finish(Finish::filled(path, *fill, halo_color, halo_width, shadow));
  }
}

}  // namespace lv_annotate::raster
