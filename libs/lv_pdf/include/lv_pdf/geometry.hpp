#pragma once
// Where the pixels of a rendered page picture lie on the PDF page. The page picture shows the page's
// visible box as a viewer shows it, turned by the page's display rotation; every picture measure that
// comes back (overlays, crops, links) goes through one matrix to reach the page's user space.

namespace lv_pdf {

// A normalised rectangle in user-space units: (x0, y0) lower-left, (x1, y1) upper-right.
struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  bool operator==(const Rect&) const = default;
};

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// A box in pixels of a page picture (origin top-left, y downwards).
struct PixelBox {
  double x = 0, y = 0, width = 0, height = 0;
};

// The matrix a b c d e f that maps the unit square of the page picture onto the page box in its displayed
// orientation, and the picture's size in pixels.
struct Placement {
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  double width = 0, height = 0;

  // A picture pixel position (origin top-left, y downwards) on the page.
  Point map(double px, double py) const;
};

// `quarter_turns` is the clockwise display rotation in units of 90 degrees, 0 to 3.
Placement placement(const Rect& page_box, int quarter_turns, double width, double height);

}  // namespace lv_pdf
