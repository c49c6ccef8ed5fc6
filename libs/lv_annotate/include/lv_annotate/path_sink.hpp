#pragma once
// Where outlines are sent as they are built: the drawing canvas implements it over its path type, tests
// record what arrives. Coordinates are canvas pixels, y downwards.

namespace lv_annotate {

class PathSink {
 public:
  virtual ~PathSink() = default;
  virtual void move_to(float x, float y) = 0;
  virtual void line_to(float x, float y) = 0;
  virtual void quad_to(float cx, float cy, float x, float y) = 0;
  virtual void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
  virtual void close() = 0;
};

}  // namespace lv_annotate
