#pragma once
// The geometry of the frames the in-process recorder writes: their even size, where the pointer's
// picture lands and how large it is drawn, and where a blur box of the drawing layer falls. All in whole
// pixels of the frame, whose top-left corner is (0, 0).

#include <optional>
#include <span>

#include "lv_record/plan.hpp"

namespace lv_record {

struct FrameSize {
  int w = 0, h = 0;
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

struct PixelBox {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// A run of rows of a frame.
struct Rows {
  int first = 0, count = 0;
  friend bool operator==(const Rows&, const Rows&) = default;
};

// The size rounded with halves away from zero, the lowest bit cleared (4:2:0 needs even sizes, and a
// line left out costs less than a black one added), and at least 2 by 2. Sizes beyond the largest frame
// an encoder takes are held there.
FrameSize even_frame(double w, double h);

// How many times its own size the pointer's picture is drawn when it is to be big: three times the
// desktop's standard pointer, or the user's own size where that is larger (then 1). Without both sizes,
// three.
double big_pointer_scale(std::optional<double> standard, std::optional<double> current, double factor = 3.0);

// Where a pointer's picture of `w` by `h` pixels with its hot spot at (`hot_x`, `hot_y`) lands when the
// hot spot is at (`x`, `y`) of the frame and the picture is drawn `scale` times its size. Not clipped.
PixelBox pointer_box(double x, double y, int w, int h, int hot_x, int hot_y, double scale);

// The part of `box` inside the frame; none when nothing is.
std::optional<PixelBox> clip(const PixelBox& box, FrameSize frame);

// The rows of a frame `height` rows high to turn into 4:2:0 again when `drawn` rows of the screen
// changed: on even rows (a line of colour covers two), and with every blur box they touch whole (a box
// is blurred from its own pixels only, so its unchanged rows must be blurred again with it). None when
// nothing was drawn.
Rows rows_to_convert(Rows drawn, std::span<const PixelBox> blur, int height);

// A blur box of the drawing layer, in its CSS pixels from its top-left corner, in the frame: the layer's
// corner lies at (`origin_x`, `origin_y`) of the frame and a CSS pixel is `scale` frame pixels. The box
// grows outwards to whole pixels, so nothing it covers is left sharp. None when it is empty or misses
// the frame.
std::optional<PixelBox> blur_in_frame(const Rect& css, double origin_x, double origin_y, double scale, FrameSize frame);

}  // namespace lv_record
