#include "lv_pdf/geometry.hpp"

namespace lv_pdf {

Point Placement::map(double px, double py) const {
  const double u = px / width;
  const double v = 1 - py / height;
  return {a * u + c * v + e, b * u + d * v + f};
}

Placement placement(const Rect& box, int quarter_turns, double width, double height) {
  const double w = box.width();
  const double h = box.height();
  // Each row puts the picture's top-left pixel on the corner the viewer shows top-left.
  switch (quarter_turns) {
    case 1: return {0, h, -w, 0, box.x1, box.y0, width, height};
    case 2: return {-w, 0, 0, -h, box.x1, box.y1, width, height};
    case 3: return {0, -h, w, 0, box.x0, box.y1, width, height};
    default: return {w, 0, 0, h, box.x0, box.y0, width, height};
  }
}

}  // namespace lv_pdf
