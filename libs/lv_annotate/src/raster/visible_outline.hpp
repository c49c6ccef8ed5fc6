#pragma once
// A path built for one canvas that keeps only what can reach the picture: glyphs and pieces lying
// wholly outside it, beyond what their ring and shadow can cover, are never outlined, so a text of a
// million characters costs what its visible part costs.

#include "canvas.hpp"
#include "lv_annotate/path_sink.hpp"
#include "path.hpp"

namespace lv_annotate::raster {

class VisibleOutline final : public PathSink {
 public:
  // `reach`: how far beyond its shapes the path's painting may change pixels (ring, shadow, edges).
  VisibleOutline(const Canvas& canvas, float reach) : canvas_(canvas), reach_(reach) {}

  void move_to(float x, float y) override { path_.move_to(x, y); }
  void line_to(float x, float y) override { path_.line_to(x, y); }
  void quad_to(float cx, float cy, float x, float y) override { path_.quad_to(cx, cy, x, y); }
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    path_.cubic_to(c1x, c1y, c2x, c2y, x, y);
  }
  void close() override { path_.close(); }
  bool wants(float left, float top, float right, float bottom) const override {
    return canvas_.may_reach({left, top, right, bottom}, reach_);
  }

  const Path& path() const { return path_; }

 private:
  const Canvas& canvas_;
  float reach_;
  Path path_;
};

}  // namespace lv_annotate::raster
