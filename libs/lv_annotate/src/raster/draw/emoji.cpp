// Emoji: a registered bitmap or a built-in drawing, painted once into a sprite just large enough for
// the turned square and its ring; the ring and the shadow are then made from that sprite.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "../halo.hpp"
#include "emoji/sources.hpp"
#include "kinds.hpp"
#include "number_rules.hpp"

namespace lv_annotate::raster {
namespace {

// A larger size is refused, not held to this value.
constexpr double kMaxEmojiSize = 10'000'000;

// Converting a float outside the int32 range is undefined, so such values become the nearest
// limit, and not-a-number becomes 0. As a float kHigh rounds up to 2147483648, which no longer
// fits, so the comparison must include equality.
std::int32_t saturate(float v) {
  if (std::isnan(v)) return 0;
  constexpr auto kLow = std::numeric_limits<std::int32_t>::min();
  constexpr auto kHigh = std::numeric_limits<std::int32_t>::max();
  if (v <= static_cast<float>(kLow)) return kLow;
  if (v >= static_cast<float>(kHigh)) return kHigh;
  return static_cast<std::int32_t>(v);
}

// Whole picture pixels with x1 and y1 exclusive. The start may be negative, and the box may come
// out inverted when the emoji lies far off the picture.
struct SpriteBox {
  std::int32_t x0, y0, x1, y1;
};

// The square of side `s` plus `margin` about the centre, turned by `turn`, in whole pixels; kept
// within the picture and a margin beyond it, so a huge emoji costs no more than the picture.
SpriteBox sprite_box(const Canvas& canvas, Vec2 centre, float s, float margin, const Transform& turn) {
  const float half = s / 2 + margin;
  float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  // All four corners are turned because the box must hold the turned square: a side of 100 at 45
  // degrees spans about 141.
  for (const Vec2 corner : {Vec2{centre.x - half, centre.y - half}, Vec2{centre.x + half, centre.y - half},
                            Vec2{centre.x + half, centre.y + half}, Vec2{centre.x - half, centre.y + half}}) {
    const Vec2 p = turn.apply(corner);
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  }
  // The ring inside the picture can grow from emoji pixels just outside it, so those are kept.
  // With margin 6 and a picture 800 wide, x stays between -7 and 807.
  const float beyond = margin + 1;
  return {saturate(std::max(std::floor(min_x), -beyond)), saturate(std::max(std::floor(min_y), -beyond)),
          saturate(std::min(std::ceil(max_x), static_cast<float>(canvas.width) + beyond)),
          saturate(std::min(std::ceil(max_y), static_cast<float>(canvas.height) + beyond))};
}

}  // namespace

// Validates the numbers, finds the artwork, paints it into the sprite, then issues shadow, ring
// and sprite in that order so that the emoji comes last. Every check that can refuse it runs
// before the sprite is allocated.
DrawOutcome draw_emoji(DrawContext& ctx, const Annotation::Emoji& emoji) {
  if (!finite(emoji.center) || !counts_as_positive(emoji.size) || emoji.size > kMaxEmojiSize) {
    return Skipped{"invalid center or size"};
  }
  const Vec2 centre = coordinates(emoji.center);
  // The sprite is turned; the canvas transform stays the identity.
  const auto turn = rotation_about(emoji.rotation, centre.x, centre.y);
  if (!turn) return Skipped{"invalid rotation"};
  const auto s = static_cast<float>(emoji.size);

  const auto bitmap = emoji::native(emoji.glyph);
  // The built-in drawing is looked up only when no bitmap is registered, so a bitmap takes
  // precedence.
  const auto drawing = bitmap ? nullptr : emoji::tree(emoji.glyph);
  if (!bitmap && !drawing) return Skipped{"unknown emoji"};

  // A twentieth of the size, but at least 1.5: size 20 gives 1.5, size 100 gives 5.
  const float ring_radius = std::max(0.05f * s, 1.5f);
  const float margin = emoji.outline.a != 0 ? 1 + ring_radius : 1;
  const SpriteBox box = sprite_box(ctx.canvas, centre, s, margin, *turn);
  if (box.x1 <= box.x0 || box.y1 <= box.y0) return Nothing{};
  // Subtracted in 64 bits, since the difference of two int32 values can overflow.
  const auto sprite_width = static_cast<std::uint32_t>(std::int64_t{box.x1} - box.x0);
  const auto sprite_height = static_cast<std::uint32_t>(std::int64_t{box.y1} - box.y0);
  if (std::uint64_t{sprite_width} * sprite_height > kMaxLayerPixels) return Skipped{"too large"};

  const auto x0 = static_cast<float>(box.x0), y0 = static_cast<float>(box.y0);
  Pixmap sprite = Pixmap::transparent(sprite_width, sprite_height);
  const Transform to_sprite = turn->then_translate(-x0, -y0);
  if (bitmap) {
    const float k = s / static_cast<float>(bitmap->width);
    const Transform placement =
        Transform::scale(k, k).then_translate(centre.x - s / 2, centre.y - s / 2).then(to_sprite);
    draw_pixmap(sprite, *bitmap, placement, 1.0f, Sampling::bicubic);
  } else {
    const auto width = static_cast<float>(drawing->width()), height = static_cast<float>(drawing->height());
    // The longer side fills the size and the other is centred: a 40 by 20 drawing at size 80 gets
    // k = 2 and starts 40 left of the centre and 20 above it.
    const float k = s / std::max(width, height);
    const Transform placement = Transform::scale(k, k)
                                    .then_translate(centre.x - k * width / 2, centre.y - k * height / 2)
                                    .then(to_sprite);
    drawing->render(sprite, placement);
  }

  std::optional<Pixmap> ring;
  if (emoji.outline != model::Color{0, 0, 0, 0}) ring = halo_silhouette(sprite, emoji.outline, ring_radius);
  const float distance = 0.04f * s;
  // At size 100 the distance is 4, so the box grows by 12 on each side and by 16 at the bottom,
  // before clipping.
  if (const auto shadow_box = Canvas::clip_box(
          ctx.canvas.width, ctx.canvas.height,
          Bounds{x0, y0, static_cast<float>(box.x1), static_cast<float>(box.y1)}, 3 * distance, distance)) {
    // A sprite at x0 = 50 in a box starting at 38 gets offset 12; y gets the distance on top,
    // which drops the shadow below the emoji.
    const Vec2 offset{x0 - static_cast<float>(shadow_box->x0),
                      y0 - static_cast<float>(shadow_box->y0) + distance};
    // Must come before the two draws below, which move the ring and the sprite away.
    ctx.canvas.shadow_with(*shadow_box, ring ? *ring : sprite, offset, distance);
  }
  // x0 and y0 are whole numbers, so nearest sampling places the sprites without resampling them.
  const Transform at_box = Transform::translate(x0, y0);
  if (ring) ctx.canvas.marks.draw(std::move(*ring), at_box, emoji.outline.a / 255.0f, Sampling::nearest);
  ctx.canvas.marks.draw(std::move(sprite), at_box, 1.0f, Sampling::nearest);
  return Drawn{};
}

}  // namespace lv_annotate::raster
