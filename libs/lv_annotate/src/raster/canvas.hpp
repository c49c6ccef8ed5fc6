#pragma once
// The canvas one annotation is drawn on: the picture's size, the marks the annotation leaves on it (laid
// down on the premultiplied picture later), the transform that every path drawn through it is mapped
// by, and two one-shot flags that the renderer turns into warnings about the annotation.

#include <cstdint>
#include <optional>
#include <span>

#include "lv_annotate/geometry.hpp"
#include "marks.hpp"
#include "op.hpp"
#include "path.hpp"
#include "pixmap.hpp"

namespace lv_annotate::raster {

struct Finish;

// No layer (shadow, translucency, sprite) painted on the side may hold more pixels than this.
inline constexpr std::uint64_t kMaxLayerPixels = 16'000'000;

struct Canvas {
  Canvas(std::uint32_t picture_width, std::uint32_t picture_height)
      : width(picture_width), height(picture_height) {}

  std::uint32_t width;
  std::uint32_t height;
  Marks marks;
  Transform transform;
  bool shadow_skipped = false;  // a shadow was left out: its layer would have been too large
  bool layer_skipped = false;   // a translucency layer was too large: the shapes were painted directly

  void fill_path(const Path& path, model::Color color);
  // Nothing unless the width is greater than 0.
  void stroke_path(const Path& path, model::Color color, float width);
  void paint(const Op& op, model::Color color);

  // The pixels the operations may touch through the canvas transform, widened by `margin` on every
  // side and by `extra_depth` more at the bottom, clipped to the picture; none when empty.
  std::optional<PixelBox> bbox(std::span<const Op> ops, float margin, float extra_depth) const;
  static std::optional<PixelBox> clip_box(std::uint32_t width, std::uint32_t height, Bounds rect,
                                          float margin, float extra_depth);

  // The reach of a shape painted directly, with neither ring nor shadow: its anti-aliased edge.
  static constexpr float kEdgeReach = 1;
  // Whether shapes lying within `box`, mapped by the canvas transform, can change a pixel of the picture
  // when what they paint reaches at most `reach` pixels beyond them. True when a corner is not a number.
  bool may_reach(Bounds box, float reach) const;

  // Shadow, then halo, then body; see finish.hpp.
  void finish(const Finish& finish);
  // The blurred shadow of a bitmap, drawn into `box` moved by `offset` (from source pixels to box pixels).
  void shadow_with(PixelBox box, const Pixmap& source, Vec2 offset, float distance);
};

// The rotation of every kind that has one: a clockwise turn by `degrees` about (cx, cy), or the identity
// when the angle is a whole number of turns; none for an angle that is not finite.
std::optional<Transform> rotation_about(double degrees, float cx, float cy);

// Makes the canvas transform a clockwise rotation by `degrees` about (cx, cy), or the identity when the
// angle is a whole number of turns. False, with the transform unchanged, for an angle that is not finite.
bool set_rotation(Canvas& canvas, double degrees, float cx, float cy);

}  // namespace lv_annotate::raster
