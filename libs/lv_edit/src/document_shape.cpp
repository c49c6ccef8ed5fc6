/*
 * Holds the geometry of document detection: it builds the convex hull of an outline, finds the
 * largest quadrilateral on it, measures how much of that shape lies on edges, and puts its corners
 * in a fixed order. The sign of turn gives the hull its direction, and its size gives the areas
 * for the quadrilateral search. That search relies on the hull being convex and in order.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "document_detection.hpp"

namespace lv_edit::detect {
namespace {

constexpr int kSupportReach = 3;

// Positive when a → b → p turns clockwise on screen (y down).
double turn(const Point& a, const Point& b, const Point& p) {
  // For (0,0), (1,0), (1,1), right and then down, this gives 1. Its size is twice the triangle's
  // area.
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

std::int32_t nearest_int32(double v) {
  const double r = std::round(v);  // halves away from zero
  // The negated test also catches NaN, so the cast below sees only values in range.
  if (!(r >= double(std::numeric_limits<std::int32_t>::min())))
    return std::numeric_limits<std::int32_t>::min();
  if (r >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

bool supported(const Edges& edges, std::int64_t x, std::int64_t y) {
  for (std::int64_t dy = -kSupportReach; dy <= kSupportReach; ++dy)
    for (std::int64_t dx = -kSupportReach; dx <= kSupportReach; ++dx)
      if (edges.at(x + dx, y + dy)) return true;
  return false;
}

}  // namespace

std::vector<Point> convex_hull(std::vector<Point> points) {
  std::sort(points.begin(), points.end(),
            [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  // Works because sorting has put equal points side by side.
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() < 3) return {};

  std::vector<Point> hull;
  // Drops points from the end while the last corner does not turn clockwise; a turn of 0 counts
  // too, which removes collinear points. The keep value is the hull size below which nothing is
  // dropped.
  const auto add = [&hull](const Point& p, std::size_t keep) {
    while (hull.size() >= keep && turn(hull[hull.size() - 2], hull.back(), p) <= 0) hull.pop_back();
    hull.push_back(p);
  };
  for (const Point& p : points) add(p, 2);
  // The way back may not remove the turning point the forward chain ended on.
  const std::size_t turning = hull.size() + 1;
  // Starts at the second last point, as the last one already ends the forward chain.
  for (std::size_t i = points.size() - 1; i-- > 0;) add(points[i], turning);
  hull.pop_back();  // the start point again
  return hull;
}

std::optional<Quad> best_quad(const std::vector<Point>& hull) {
  const std::size_t n = hull.size();
  if (n < 4) return std::nullopt;
  // Indices run past the end of the hull and wrap here, so the search can treat i to i + n as one
  // stretch.
  const auto area2 = [&](std::size_t a, std::size_t b, std::size_t c) {
    return std::abs(turn(hull[a % n], hull[b % n], hull[c % n]));
  };
  double best = 0;
  std::array<std::size_t, 4> corners{};
  // For each pair of opposite corners i and k, the farthest vertex on each side of the diagonal; both
  // only ever move forwards as k does, so a start corner costs one turn around the hull.
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t j = i + 1, l = i + 3;
    // The bounds leave at least one vertex on each side of the diagonal: j lies between i and k, l
    // between k and i + n.
    for (std::size_t k = i + 2; k <= i + n - 2; ++k) {
      j = std::min(std::max(j, i + 1), k - 1);
      while (j + 1 < k && area2(i, j + 1, k) >= area2(i, j, k)) ++j;
      l = std::max(l, k + 1);
      while (l + 1 < i + n && area2(k, l + 1, i) >= area2(k, l, i)) ++l;
      // This is twice the area, which does not change which quadrilateral is largest.
      const double value = area2(i, j, k) + area2(k, l, i);
      if (value > best) {
        best = value;
        corners = {i % n, j % n, k % n, l % n};
      }
    }
  }
  if (best == 0) return std::nullopt;
  return Quad{hull[corners[0]], hull[corners[1]], hull[corners[2]], hull[corners[3]]};
}

float edge_support(const Quad& quad, const Edges& edges) {
  std::uint64_t samples = 0, hits = 0;
  for (std::size_t t = 0; t < 4; ++t) {
    const Point& p = quad[t];
    const Point& q = quad[(t + 1) % 4];
    const double length = std::hypot(q.x - p.x, q.y - p.y);
    const double steps_wanted = std::ceil(length);
    // Samples lie at most about one grid pixel apart: a side of length 10.3 gets 11 steps and 12
    // samples. The minimum of 1 step keeps the division below defined for a side of length 0.
    const std::uint32_t steps =
        steps_wanted >= double(std::numeric_limits<std::uint32_t>::max())
            ? std::numeric_limits<std::uint32_t>::max()
            : std::max<std::uint32_t>(steps_wanted >= 1 ? static_cast<std::uint32_t>(steps_wanted) : 0, 1);
    for (std::uint32_t s = 0; s <= steps; ++s) {
      const double f = double(s) / steps;
      ++samples;
      if (supported(edges, nearest_int32(p.x + (q.x - p.x) * f), nearest_int32(p.y + (q.y - p.y) * f)))
        ++hits;
    }
  }
  return float(hits) / float(samples);
}

DocumentCorners order_corners(const Quad& quad, float support, const GrayGrid& grid, std::uint32_t width,
                              std::uint32_t height) {
  Quad q = quad;
  double winding = 0;
  for (std::size_t t = 0; t < 4; ++t) winding += q[t].x * q[(t + 1) % 4].y - q[(t + 1) % 4].x * q[t].y;
  // A negative sum means the corners run anticlockwise on screen, so they are reversed before the
  // start is chosen.
  if (winding < 0) std::reverse(q.begin(), q.end());
  std::size_t start = 0;
  for (std::size_t t = 1; t < 4; ++t)
    if (q[t].x + q[t].y < q[start].x + q[start].y) start = t;
  DocumentCorners out;
  for (std::size_t t = 0; t < 4; ++t) {
    const Point& corner = q[(start + t) % 4];
    // With a factor of 3.90625, grid coordinate 100 becomes 100.5 × 3.90625 = 392.578125.
    out.corners[t] = {std::min(std::max((corner.x + 0.5) * grid.fx, 0.0), double(width)),
                      std::min(std::max((corner.y + 0.5) * grid.fy, 0.0), double(height))};
  }
  out.confidence = std::clamp(support, 0.0f, 1.0f);
  return out;
}

}  // namespace lv_edit::detect
