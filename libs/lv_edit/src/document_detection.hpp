#pragma once
// The stages of document detection, each checked on its own: the grey working grid, its edge map, and
// the shape tests on a component's outline.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "lv_edit/document.hpp"
#include "lv_edit/op.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::detect {

// A grey copy of the picture, at most 1024 pixels on its longer side and never enlarged, with the
// factors from grid pixels back to picture pixels.
struct GrayGrid {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double fx = 1;  // picture width / grid width
  double fy = 1;
  std::vector<std::uint8_t> pixels;  // (77 R + 150 G + 29 B) >> 8, averaged over up to 4 × 4 samples
};

GrayGrid downscale_gray(const RgbaRaster& picture);

// One byte a grid pixel, 1 on an edge: a Canny-style detector whose thresholds follow the picture's own
// gradient histogram, never below 100 for the strong edges.
struct Edges {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> map;

  static Edges compute(const GrayGrid& grid);
  bool at(std::int64_t x, std::int64_t y) const {
    return x >= 0 && y >= 0 && x < width && y < height && map[std::size_t(y) * width + std::size_t(x)] != 0;
  }
};

// The strong-edge threshold: the 92nd percentile of the non-zero gradient magnitudes in whole units
// (bins of one, the last holding everything from 2047 up), never below 100; weak edges start at 0.4 of it.
float high_threshold(const std::vector<float>& magnitudes);

using Quad = std::array<Point, 4>;

// Whether every corner's angle lies within 30 … 150 degrees; a side of length 0 fails.
bool corners_square_enough(const Quad& quad);

// The convex hull without collinear points, clockwise on screen from the point with the smallest x (then
// y); empty for fewer than three distinct points.
std::vector<Point> convex_hull(std::vector<Point> points);

// The largest-area quadrilateral with its corners on the hull's vertices, in the hull's order; nothing
// when every such quadrilateral is flat.
std::optional<Quad> best_quad(const std::vector<Point>& hull);

// The share of sample points along the four sides that have an edge within three grid pixels.
float edge_support(const Quad& quad, const Edges& edges);

// Clockwise on screen, from the corner with the smallest x + y, mapped from grid to picture pixels (a grid
// pixel's centre) and kept inside the picture.
DocumentCorners order_corners(const Quad& quad, float support, const GrayGrid& grid, std::uint32_t width,
                              std::uint32_t height);

}  // namespace lv_edit::detect
