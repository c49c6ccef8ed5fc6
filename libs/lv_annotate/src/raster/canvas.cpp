/*
 * Paints paths onto the canvas and works out which pixels an operation can touch. Fills and
 * strokes both become an `Op`, whose coverage under the current `transform` is blended into
 * `marks`. The box functions map corners through the same transform, so it must be set before
 * painting or measuring.
 */
#include "canvas.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace lv_annotate::raster {

void Canvas::fill_path(const Path& path, model::Color color) { paint(Op::fill(path), color); }

void Canvas::stroke_path(const Path& path, model::Color color, float stroke_width) {
  // Negated so that a NaN width is turned away along with zero and negative ones.
  if (!(stroke_width > 0)) return;
  paint(Op::stroke(path, stroke_width), color);
}

void Canvas::paint(const Op& op, model::Color color) {
  if (color.a == 0) return;
  marks.blend(op.cover(transform, width, height), color);
}

namespace {

// The four corners of `box` carried through `transform`: a turned box's extent on the picture.
std::array<Vec2, 4> mapped_corners(const Transform& transform, const Bounds& box) {
  return {transform.apply({box.left, box.top}), transform.apply({box.right, box.top}),
          transform.apply({box.right, box.bottom}), transform.apply({box.left, box.bottom})};
}

}  // namespace

std::optional<PixelBox> Canvas::bbox(std::span<const Op> ops, float margin, float extra_depth) const {
  // Starts inside out, so the first corner sets all sides; if no op has bounds, `clip_box` sees an
  // empty box and gives none.
  Bounds extent{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  const auto widen = [](float& low, float& high, float v, float s) {
    if (std::isnan(v)) return;
    low = std::min(low, v - s);
    high = std::max(high, v + s);
  };
  for (const Op& op : ops) {
    const auto b = op.path().bounds();
    if (!b) continue;
    // Added after the mapping, so the transform does not scale it.
    const float s = op.half_width();
    for (const Vec2 p : mapped_corners(transform, *b)) {
      widen(extent.left, extent.right, p.x, s);
      widen(extent.top, extent.bottom, p.y, s);
    }
  }
  return clip_box(width, height, extent, margin, extra_depth);
}

bool Canvas::may_reach(Bounds box, float reach) const {
  Bounds mapped{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (const Vec2 p : mapped_corners(transform, box)) {
    // An unknown position counts as reaching, since a wrong "no" would lose a mark.
    if (std::isnan(p.x) || std::isnan(p.y)) return true;
    mapped.left = std::min(mapped.left, p.x);
    mapped.top = std::min(mapped.top, p.y);
    mapped.right = std::max(mapped.right, p.x);
    mapped.bottom = std::max(mapped.bottom, p.y);
  }
  return mapped.right >= -reach && mapped.bottom >= -reach &&
         mapped.left <= static_cast<float>(width) + reach && mapped.top <= static_cast<float>(height) + reach;
}

std::optional<PixelBox> Canvas::clip_box(std::uint32_t width, std::uint32_t height, Bounds rect, float margin,
                                         float extra_depth) {
  const auto clamp_to = [](float v, std::uint32_t limit) -> std::uint32_t {
    // Casting a negative, NaN or too large float to an integer is undefined, so these are settled
    // before the cast.
    if (!(v > 0)) return 0;  // NaN too
    return v >= static_cast<double>(limit) ? limit : static_cast<std::uint32_t>(v);
  };
  // Rounds outwards to keep partly covered pixels: with margin 2, left 10.4 gives 8 and right 20.2
  // gives 23, one past the last column.
  const std::uint32_t x0 = clamp_to(std::floor(rect.left - margin), width);
  const std::uint32_t y0 = clamp_to(std::floor(rect.top - margin), height);
  const std::uint32_t x1 = clamp_to(std::ceil(rect.right + margin), width);
  const std::uint32_t y1 = clamp_to(std::ceil(rect.bottom + margin + extra_depth), height);
  if (x0 >= x1 || y0 >= y1) return std::nullopt;
  return PixelBox{x0, y0, x1, y1};
}

std::optional<Transform> rotation_about(double degrees, float cx, float cy) {
  if (!std::isfinite(degrees)) return std::nullopt;
  // `fmod` keeps the sign, so -90 stays -90 here and becomes 270 below; 720 gives 0 and thus the
  // exact identity.
  double turned = std::fmod(degrees, 360.0);
  if (turned < 0) turned += 360.0;
  const auto angle = static_cast<float>(turned);
  return angle == 0 ? Transform{} : Transform::rotate_about(angle, cx, cy);
}

// Replaces the canvas's transform rather than adding to it; on a non-finite angle the old one
// stays.
bool set_rotation(Canvas& canvas, double degrees, float cx, float cy) {
  const auto turn = rotation_about(degrees, cx, cy);
  if (!turn) return false;
  canvas.transform = *turn;
  return true;
}

}  // namespace lv_annotate::raster
