// The shape family: rectangles, ellipses and highlights, all placed by a box and turned about its
// centre.
#include <algorithm>
#include <cmath>

#include "../finish.hpp"
#include "kinds.hpp"
#include "number_rules.hpp"
#include "paths.hpp"

namespace lv_annotate::raster {
namespace {

// The box from the bounds, with the canvas turned about its centre; or the reason it cannot be drawn.
std::variant<Bounds, Skipped> place(Canvas& canvas, const model::Rect& bounds, double rotation) {
  const auto box = box_from(bounds);
  if (!box) return Skipped{"invalid bounds"};
  if (!set_rotation(canvas, rotation, (box->left + box->right) / 2, (box->top + box->bottom) / 2)) {
    return Skipped{"invalid rotation"};
  }
  return *box;
}

}  // namespace

DrawOutcome draw_rect(DrawContext& ctx, const Annotation::Rect& rect) {
  const auto placed = place(ctx.canvas, rect.bounds, rect.rotation);
  if (const auto* skipped = std::get_if<Skipped>(&placed)) return *skipped;
  const Bounds box = std::get<Bounds>(placed);
  // A radius that is not finite, infinity included, gives square corners.
  const float radius =
      std::isfinite(rect.corner_radius) ? std::max(coordinate(rect.corner_radius), 0.0f) : 0.0f;
  const auto path = rrect(box.left, box.top, box.right - box.left, box.bottom - box.top, radius);
  if (!path) return Skipped{"invalid bounds"};
  finish_shape(ctx.canvas, *path, rect.stroke, rect.fill, rect.outline);
  return Drawn{};
}

DrawOutcome draw_ellipse(DrawContext& ctx, const Annotation::Ellipse& ellipse) {
  const auto placed = place(ctx.canvas, ellipse.bounds, ellipse.rotation);
  if (const auto* skipped = std::get_if<Skipped>(&placed)) return *skipped;
  const Bounds box = std::get<Bounds>(placed);
  const Path path = Path::oval(box.left, box.top, box.right - box.left, box.bottom - box.top);
  finish_shape(ctx.canvas, path, ellipse.stroke, ellipse.fill, ellipse.outline);
  return Drawn{};
}

DrawOutcome draw_highlight(DrawContext& ctx, const Annotation::Highlight& highlight) {
  const auto placed = place(ctx.canvas, highlight.bounds, highlight.rotation);
  if (const auto* skipped = std::get_if<Skipped>(&placed)) return *skipped;
  const Bounds box = std::get<Bounds>(placed);
  // Plain source-over at the colour's own alpha: a marker pen, with neither ring nor shadow.
  ctx.canvas.fill_path(Path::rectangle(box.left, box.top, box.right - box.left, box.bottom - box.top),
                       highlight.color);
  return Drawn{};
}

}  // namespace lv_annotate::raster
