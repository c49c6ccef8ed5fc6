/*
 * Turns measured sizes and places into whole pixels of a frame: its even size, the pointer's box,
 * the boxes to blur and the rows to convert. The functions keep no state. `pointer_box` may give a
 * box that hangs over an edge, which `clip` cuts, while `blur_in_frame` gives one already inside;
 * `rows_to_convert` takes either kind.
 */
#include "lv_record/frame_rules.hpp"

#include <algorithm>
#include <cmath>

#include "lv_record/pick.hpp"

namespace lv_record {
namespace {

// H.264's largest level takes 8192 lines and columns at most, and then the encoder refuses larger.
constexpr long long kLargestSide = 8192;

// Clamped first, then the lowest bit is cleared: 1081 gives 1080, and zero, a negative or a
// not-a-number side gives 2.
int even_side(double side) {
  const long long rounded = std::clamp(round_away(side), 2LL, kLargestSide);
  return int(rounded & ~1LL);
}

}  // namespace

FrameSize even_frame(double w, double h) { return {even_side(w), even_side(h)}; }

// With both sizes known the pointer never shrinks: factor 2, standard 24 and current 32 give 48 /
// 32 = 1.5, but current 64 gives 1. With either size missing or unusable the plain factor stands.
double big_pointer_scale(std::optional<double> standard, std::optional<double> current, double factor) {
  const auto usable = [](const std::optional<double>& size) { return size && std::isfinite(*size) && *size > 0; };
  if (!usable(standard) || !usable(current)) return factor;
  return std::max(factor * *standard, *current) / *current;
}

// The hot spot stays on (x, y) while the picture grows around it: x 100, hot_x 4 and scale 2 put
// the left edge at 92.
PixelBox pointer_box(double x, double y, int w, int h, int hot_x, int hot_y, double scale) {
  const double left = x - hot_x * scale, top = y - hot_y * scale;
  return {int(std::lround(left)), int(std::lround(top)), int(std::lround(w * scale)), int(std::lround(h * scale))};
}

std::optional<PixelBox> clip(const PixelBox& box, FrameSize frame) {
  const int left = std::max(box.x, 0), top = std::max(box.y, 0);
  const int right = std::min(box.x + box.w, frame.w), bottom = std::min(box.y + box.h, frame.h);
  if (right <= left || bottom <= top) return std::nullopt;
  return PixelBox{left, top, right - left, bottom - top};
}

Rows rows_to_convert(Rows drawn, std::span<const PixelBox> blur, int height) {
  int top = std::clamp(drawn.first, 0, height), bottom = std::clamp(drawn.first + drawn.count, 0, height);
  if (bottom <= top) return {};
  // A box taken in may reach another: until nothing grows.
  for (bool grew = true; grew;) {
    grew = false;
    // Rows go in pairs because 4:2:0 shares its colour between two lines; at an odd height the
    // last row stays alone. Rows 101 to 110 become 100 to 111, and a box over rows 90 to 104 then
    // moves the top to 90.
    top -= top % 2;
    bottom = std::min(height, bottom + bottom % 2);
    for (const PixelBox& box : blur) {
      if (box.w <= 0 || box.h <= 0 || box.y >= bottom || box.y + box.h <= top) continue;
      const int box_top = std::max(0, box.y), box_bottom = std::min(height, box.y + box.h);
      if (box_top < top || box_bottom > bottom) {
        top = std::min(top, box_top);
        bottom = std::max(bottom, box_bottom);
        grew = true;
      }
    }
  }
  return {top, bottom - top};
}

std::optional<PixelBox> blur_in_frame(const Rect& css, double origin_x, double origin_y, double scale, FrameSize frame) {
  // Written as a negated test so that a not-a-number size is turned away too.
  if (!(css.w > 0 && css.h > 0)) return std::nullopt;
  const double s = usable_scale(scale);
  // Edges go outwards, so a partly covered pixel is blurred as well: 10.4 to 20.2 becomes 10 to
  // 21.
  const double left = std::floor(origin_x + css.x * s), top = std::floor(origin_y + css.y * s);
  const double right = std::ceil(origin_x + (css.x + css.w) * s), bottom = std::ceil(origin_y + (css.y + css.h) * s);
  // Held to the frame before the conversion to whole numbers, which a wild box would overflow.
  const double l = std::clamp(left, 0.0, double(frame.w)), t = std::clamp(top, 0.0, double(frame.h));
  const double r = std::clamp(right, 0.0, double(frame.w)), b = std::clamp(bottom, 0.0, double(frame.h));
  if (!(r > l && b > t)) return std::nullopt;
  return PixelBox{int(l), int(t), int(r - l), int(b - t)};
}

}  // namespace lv_record
