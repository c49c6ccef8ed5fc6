#pragma once
// Where outlines are sent as they are built: the drawing canvas implements it over its path type, tests
// record what arrives. Coordinates are canvas pixels, y downwards.
//
// A sink that keeps only part of the plane (a canvas cuts away what falls outside the picture) says so
// through `wants`: builders skip a piece lying wholly within a box the sink does not want before they
// spend anything on it, so the cost of a huge outline follows what can be seen of it.

namespace lv_annotate {

class PathSink {
 public:
  virtual ~PathSink() = default;
  virtual void move_to(float x, float y) = 0;
  virtual void line_to(float x, float y) = 0;
  virtual void quad_to(float cx, float cy, float x, float y) = 0;
  virtual void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
  virtual void close() = 0;
  // Whether anything within the box (left <= x <= right, top <= y <= bottom) may matter to the sink.
  virtual bool wants(float /*left*/, float /*top*/, float /*right*/, float /*bottom*/) const { return true; }
};

}  // namespace lv_annotate
