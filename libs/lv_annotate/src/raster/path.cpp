/*
 * Builds paths as two lists, verbs and the points those verbs use, and composes the affine maps
 * that place them. A move or line takes one point, a quad two, a cubic three and a close none, so
 * a reader must walk both lists in step. The segment methods first call ensure_started, which puts
 * a move ahead of a contour's segments.
 */
#include "path.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lv_annotate::raster {

// The translation part keeps (cx, cy) in place. For 90 degrees about (10, 0) it is (10, -10), so
// (11, 0) lands on (10, 1), just below the centre.
Transform Transform::rotate_about(float degrees, float cx, float cy) {
  const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  return {c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy};
}

// Order matters: a move by 5 then a scale by 2 gives tx = 10, the reverse gives 5.
Transform Transform::then(const Transform& n) const {
  return {n.sx * sx + n.kx * ky, n.ky * sx + n.sy * ky,        n.sx * kx + n.kx * sy,
          n.ky * kx + n.sy * sy, n.sx * tx + n.kx * ty + n.tx, n.ky * tx + n.sy * ty + n.ty};
}

bool Transform::is_whole_pixel_move() const {
  return sx == 1 && ky == 0 && kx == 0 && sy == 1 && tx == std::floor(tx) && ty == std::floor(ty);
}

void Path::ensure_started() {
  // A segment without a preceding move starts where the last contour started (or at the origin).
  if (!open_) move_to(contour_start_.x, contour_start_.y);
}

void Path::move_to(float x, float y) {
  verbs_.push_back(Verb::move);
  points_.push_back({x, y});
  contour_start_ = {x, y};
  open_ = true;
}

void Path::line_to(float x, float y) {
  ensure_started();
  verbs_.push_back(Verb::line);
  points_.push_back({x, y});
}

void Path::quad_to(float cx, float cy, float x, float y) {
  ensure_started();
  verbs_.push_back(Verb::quad);
  points_.insert(points_.end(), {{cx, cy}, {x, y}});
}

void Path::cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  ensure_started();
  verbs_.push_back(Verb::cubic);
  points_.insert(points_.end(), {{c1x, c1y}, {c2x, c2y}, {x, y}});
}

// Keeps contour_start_, so a segment added next begins a new contour there; closing twice adds
// nothing.
void Path::close() {
  if (!open_) return;
  verbs_.push_back(Verb::close);
  open_ = false;
}

Path Path::rectangle(float left, float top, float width, float height) {
  Path p;
  p.move_to(left, top);
  p.line_to(left + width, top);
  p.line_to(left + width, top + height);
  p.line_to(left, top + height);
  p.close();
  return p;
}

// Runs right, bottom, left, top, the same turning sense as rectangle for positive sizes.
Path Path::oval(float left, float top, float width, float height) {
  const float rx = width / 2, ry = height / 2;
  const float cx = left + rx, cy = top + ry;
  const float kx = rx * kQuarterCircleKappa, ky = ry * kQuarterCircleKappa;
  Path p;
  p.move_to(cx + rx, cy);
  p.cubic_to(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  p.cubic_to(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  p.cubic_to(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  p.cubic_to(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  p.close();
  return p;
}

Path Path::circle(float cx, float cy, float radius) {
  return oval(cx - radius, cy - radius, 2 * radius, 2 * radius);
}

bool Path::finite() const {
  return std::ranges::all_of(points_, [](Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Seeded from the first point, since zeros would stretch the box to the origin.
std::optional<Bounds> Path::bounds() const {
  if (points_.empty()) return std::nullopt;
  Bounds b{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
  for (const Vec2 p : points_) {
    b.left = std::min(b.left, p.x);
    b.top = std::min(b.top, p.y);
    b.right = std::max(b.right, p.x);
    b.bottom = std::max(b.bottom, p.y);
  }
  return b;
}

}  // namespace lv_annotate::raster
