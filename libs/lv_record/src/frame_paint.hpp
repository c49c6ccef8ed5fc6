#pragma once
// What the in-process recorder paints into a 4:2:0 frame before it is encoded: blur over a box, and
// the pointer's picture. Both work on the frame's planes in place.

#include <cstdint>
#include <span>

extern "C" {
#include <libavutil/frame.h>
}

#include "lv_record/frame_rules.hpp"

namespace lv_record {

// Blurs the box (frame pixels, inside the frame, even or not) strongly enough that text within it cannot
// be read: three box passes each way, the radius growing with the box up to 1/40 of the frame's width.
void blur_box(AVFrame& frame, const PixelBox& box);

// A picture in premultiplied ARGB, 32 bits a pixel, rows without padding.
struct Argb {
  int w = 0, h = 0;
  std::span<const std::uint32_t> pixels;
};

// The picture stretched over `at` (frame pixels, not clipped) and laid over the frame, in the colours of
// BT.601 at limited range, as the conversion of the screen's pixels gives them.
void draw_over(AVFrame& frame, const Argb& picture, const PixelBox& at);

}  // namespace lv_record
