// The line family: arrows and pen strokes, drawn along their points with no rotation of their own.
#include <algorithm>
#include <cmath>

#include "../finish.hpp"
#include "kinds.hpp"
#include "lv_annotate/arrow.hpp"
#include "number_rules.hpp"
#include "paths.hpp"

namespace lv_annotate::raster {
namespace {

// The path through all the points, or none when a point is not finite.
std::optional<Path> path_through(const std::vector<model::Point>& points, bool close) {
  const std::vector<Vec2> converted = finite_points(points);
  if (converted.size() != points.size()) return std::nullopt;
  return poly(converted, close);
}

// The polyline through the points without the segments that cannot reach the picture: the line is cut
// there and goes on from the next segment that can. With round joins and caps a stroke is the union of
// one round-ended band per segment, so the cut changes no pixel. None when no segment is left.
std::optional<Path> visible_polyline(const Canvas& canvas, const std::vector<Vec2>& points, float reach) {
  Path path;
  bool joined = false;  // the previous segment was kept: this one continues it
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Vec2 a = points[i - 1], b = points[i];
    const Bounds segment{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (!canvas.may_reach(segment, reach)) {
      joined = false;
      continue;
    }
    if (!joined) path.move_to(a.x, a.y);
    path.line_to(b.x, b.y);
    joined = true;
  }
  if (path.empty()) return std::nullopt;
  return path;
}

}  // namespace

DrawOutcome draw_arrow(DrawContext& ctx, const Annotation::Arrow& arrow) {
  if (arrow.head) {
    const auto outline = arrow::arrow_outline(arrow.via, arrow.start, arrow.end, arrow.stroke.width);
    if (!outline) return Nothing{};
    const auto path = path_through(*outline, true);
    if (!path) return Skipped{"invalid coordinates"};
    const float width = std::clamp(static_cast<float>(arrow.stroke.width), 0.0f, kMaxStrokeWidth);
    const float ring = std::max(0.12f * width, 1.0f);
    ctx.canvas.finish(Finish::filled(*path, arrow.stroke.color, arrow.outline, ring, ring));
    return Drawn{};
  }
  const auto centre = arrow::arrow_centreline(arrow.via, arrow.start, arrow.end);
  if (!centre) return Nothing{};
  const auto path = path_through(*centre, false);
  if (!path) return Skipped{"invalid coordinates"};
  if (!counts_as_positive(arrow.stroke.width)) return Drawn{};
  const float width = stroke_width(arrow.stroke.width);
  ctx.canvas.finish(Finish::stroked(*path, StrokeStyle{arrow.stroke.color, width}, std::nullopt,
                                    arrow.outline, line_halo(width), line_shadow(width)));
  return Drawn{};
}

DrawOutcome draw_pen(DrawContext& ctx, const Annotation::Pen& pen) {
  const std::vector<Vec2> points = finite_points(pen.points);
  if (points.empty()) return Skipped{"no points"};
  if (!counts_as_positive(pen.stroke.width)) return Drawn{};
  const float width = stroke_width(pen.stroke.width);
  const model::Color color = pen.stroke.color;
  const bool dot = points.size() == 1;
  const float halo = line_halo(width), shadow = line_shadow(width);
  const float reach = width / 2 + (pen.highlighter ? Canvas::kEdgeReach : finish_reach(halo, shadow));
  const auto path = dot ? std::optional(Path::circle(points[0].x, points[0].y, width / 2))
                        : visible_polyline(ctx.canvas, points, reach);
  if (!path) return Drawn{};
  if (pen.highlighter) {
    // One shape: where the stroke crosses itself the colour is not laid twice.
    if (dot) {
      ctx.canvas.fill_path(*path, color);
    } else {
      ctx.canvas.stroke_path(*path, color, width);
    }
  } else if (dot) {
    ctx.canvas.finish(Finish::filled(*path, color, pen.outline, halo, shadow));
  } else {
    ctx.canvas.finish(
        Finish::stroked(*path, StrokeStyle{color, width}, std::nullopt, pen.outline, halo, shadow));
  }
  return Drawn{};
}

}  // namespace lv_annotate::raster
