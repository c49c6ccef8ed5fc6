#pragma once
// Vector paths and affine transforms in canvas pixels (32-bit floats, origin top-left, y down), as the
// drawing code builds them. The rasteriser's own types stay inside the .cpp files that paint.

#include <optional>
#include <vector>

#include "lv_annotate/path_sink.hpp"

namespace lv_annotate::raster {

// How far, in radii, the control points of a cubic quarter circle lie from its ends.
inline constexpr float kQuarterCircleKappa = 0.5522848f;

struct Vec2 {
  float x = 0;
  float y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

// x' = sx·x + kx·y + tx, y' = ky·x + sy·y + ty.
struct Transform {
  float sx = 1;
  float ky = 0;
  float kx = 0;
  float sy = 1;
  float tx = 0;
  float ty = 0;

  static Transform translate(float dx, float dy) { return {1, 0, 0, 1, dx, dy}; }
  static Transform scale(float x_factor, float y_factor) { return {x_factor, 0, 0, y_factor, 0, 0}; }
  // Turns clockwise on the screen (y points down) by `degrees` about (cx, cy).
  static Transform rotate_about(float degrees, float cx, float cy);

  // This transform followed by `next`.
  Transform then(const Transform& next) const;
  Transform then_translate(float dx, float dy) const { return then(translate(dx, dy)); }
  Vec2 apply(Vec2 p) const { return {sx * p.x + kx * p.y + tx, ky * p.x + sy * p.y + ty}; }
  bool is_identity() const { return *this == Transform{}; }
  // Only a move by whole pixels: pixels can be copied without resampling.
  bool is_whole_pixel_move() const;

  friend bool operator==(const Transform&, const Transform&) = default;
};

struct Bounds {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

class Path final : public PathSink {
 public:
  enum class Verb : unsigned char { move, line, quad, cubic, close };

  void move_to(float x, float y) override;
  void line_to(float x, float y) override;
  void quad_to(float cx, float cy, float x, float y) override;
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override;
  void close() override;

  static Path rectangle(float left, float top, float width, float height);
  // The ellipse inscribed in the rectangle, as four cubic quarters.
  static Path oval(float left, float top, float width, float height);
  static Path circle(float cx, float cy, float radius);

  bool empty() const { return verbs_.empty(); }
  // A path with a point that is not finite is never painted.
  bool finite() const;
  // The smallest rectangle holding every point, control points included; none for an empty path.
  std::optional<Bounds> bounds() const;

  const std::vector<Verb>& verbs() const { return verbs_; }
  const std::vector<Vec2>& points() const { return points_; }

 private:
  void ensure_started();

  std::vector<Verb> verbs_;
  std::vector<Vec2> points_;
  Vec2 contour_start_;
  bool open_ = false;  // a contour is in progress
};

}  // namespace lv_annotate::raster
