/*
 * Finds the outline of a sheet of paper or similar four-sided shape in a picture. The picture is
 * shrunk to a grey grid and reduced to edges, and the edge pixels are grouped into connected
 * components. Each component's hull yields at most one quadrilateral, which must pass tests of
 * area, corner angles and edge support. The best survivor by area times support is mapped back to
 * picture pixels; until then all coordinates are grid pixels.
 */
#include "lv_edit/document.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "document_detection.hpp"

namespace lv_edit {
namespace {

using detect::Edges;
using detect::GrayGrid;
using detect::Quad;

constexpr std::uint32_t kSmallestSide = 16;
constexpr double kSmallestAreaShare = 0.2;
constexpr double kNarrowestAngle = 30;
constexpr double kWidestAngle = 150;
constexpr float kLeastSupport = 0.5f;

struct GridPixel {
  std::uint32_t x, y;
};

// Every pixel within one step of an edge: gaps of up to two pixels no longer split an outline.
std::vector<std::uint8_t> dilate(const Edges& edges) {
  const std::size_t w = edges.width, h = edges.height;
  std::vector<std::uint8_t> out(w * h, 0);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      if (!edges.map[y * w + x]) continue;
      // The window is cut off at the borders; the test on y also keeps the unsigned subtraction
      // from wrapping at 0.
      for (std::size_t ny = y > 0 ? y - 1 : 0; ny <= std::min(y + 1, h - 1); ++ny)
        for (std::size_t nx = x > 0 ? x - 1 : 0; nx <= std::min(x + 1, w - 1); ++nx) out[ny * w + nx] = 1;
    }
  }
  return out;
}

// The 8-connected parts of the dilated map, in the order a row-by-row scan meets them, each holding only
// its true edge pixels, in the order the fill visited them; parts with too few of them are left out.
std::vector<std::vector<GridPixel>> components(const Edges& edges) {
  const std::size_t w = edges.width, h = edges.height;
  const std::vector<std::uint8_t> joined = dilate(edges);
  // The least count follows the shorter side: a 1024 by 768 grid asks for 96 edge pixels, a 60 by
  // 40 grid for the floor of 8.
  const std::size_t least = std::max<std::size_t>(std::min(w, h) / 8, 8);
  std::vector<std::uint8_t> seen(w * h, 0);
  std::vector<std::vector<GridPixel>> found;
  std::vector<std::size_t> stack;
  for (std::size_t seed = 0; seed < w * h; ++seed) {
    if (!joined[seed] || seen[seed]) continue;
    std::vector<GridPixel> points;
    // Pixels are marked when pushed, not when popped, so none enters the stack twice.
    seen[seed] = 1;
    stack.push_back(seed);
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      const std::size_t x = i % w, y = i / w;
      // Dilated pixels carry the fill across gaps but are not recorded, so the outline is not
      // widened by them.
      if (edges.map[i]) points.push_back({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
      for (std::size_t ny = y > 0 ? y - 1 : 0; ny <= std::min(y + 1, h - 1); ++ny) {
        for (std::size_t nx = x > 0 ? x - 1 : 0; nx <= std::min(x + 1, w - 1); ++nx) {
          const std::size_t n = ny * w + nx;
          if (!joined[n] || seen[n]) continue;
          seen[n] = 1;
          stack.push_back(n);
        }
      }
    }
    if (points.size() >= least) found.push_back(std::move(points));
  }
  return found;
}

// Per row from the top, the leftmost and the rightmost point: two points a row keep the hull small.
std::vector<Point> outline(const std::vector<GridPixel>& points) {
  std::uint32_t bottom = 0;
  for (const GridPixel& p : points) bottom = std::max(bottom, p.y);
  // The starting values are crossed on purpose: a row that receives no point keeps its least above
  // its most and is skipped below.
  std::vector<std::uint32_t> least(std::size_t{bottom} + 1, std::numeric_limits<std::uint32_t>::max());
  std::vector<std::uint32_t> most(std::size_t{bottom} + 1, 0);
  for (const GridPixel& p : points) {
    least[p.y] = std::min(least[p.y], p.x);
    most[p.y] = std::max(most[p.y], p.x);
  }
  std::vector<Point> out;
  for (std::uint32_t y = 0; y <= bottom; ++y) {
    if (least[y] > most[y]) continue;
    out.push_back({double(least[y]), double(y)});
    // A row with a single point, or with all its points in one column, adds that point once.
    if (most[y] != least[y]) out.push_back({double(most[y]), double(y)});
  }
  return out;
}

// The shoelace formula, in square grid pixels; the absolute value makes the direction of the
// corners irrelevant.
double area(const Quad& q) {
  double sum = 0;
  for (std::size_t t = 0; t < 4; ++t) sum += q[t].x * q[(t + 1) % 4].y - q[(t + 1) % 4].x * q[t].y;
  return std::abs(sum) / 2;
}

}  // namespace

namespace detect {

// Sheets seen at a slant still have no corner sharper than 30° or blunter than 150°.
bool corners_square_enough(const Quad& q) {
  for (std::size_t t = 0; t < 4; ++t) {
    const Point& c = q[t];
    const Point& before = q[(t + 3) % 4];
    const Point& after = q[(t + 1) % 4];
    const double ux = before.x - c.x, uy = before.y - c.y, vx = after.x - c.x, vy = after.y - c.y;
    const double lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
    // A side of length 0 has no angle, and dividing by it would give NaN. The negated test rejects
    // a NaN length as well.
    if (!(lengths > 0)) return false;
    // Rounding can push the cosine slightly past 1 or -1, where acos returns NaN, hence the clamp.
    const double degrees =
        std::acos(std::clamp((ux * vx + uy * vy) / lengths, -1.0, 1.0)) * 180 / std::numbers::pi;
    if (!(degrees >= kNarrowestAngle && degrees <= kWidestAngle)) return false;
  }
  return true;
}

}  // namespace detect

std::optional<DocumentCorners> detect_document(const RgbaRaster& picture) {
  if (picture.width < kSmallestSide || picture.height < kSmallestSide) return std::nullopt;
  const GrayGrid grid = detect::downscale_gray(picture);
  const Edges edges = Edges::compute(grid);
  // On a 1024 by 768 grid this is about 157,286 square grid pixels.
  const double least_area = kSmallestAreaShare * grid.width * grid.height;

  std::optional<Quad> best;
  float best_support = 0;
  double best_score = 0;
  for (const std::vector<GridPixel>& component : components(edges)) {
    const std::vector<Point> hull = detect::convex_hull(outline(component));
    if (hull.size() < 4) continue;
    const std::optional<Quad> quad = detect::best_quad(hull);
    if (!quad) continue;
    const double quad_area = area(*quad);
    // These tests cost a few operations, so they run before the support test, which samples along
    // all four sides.
    if (quad_area < least_area || !detect::corners_square_enough(*quad)) continue;
    const float support = detect::edge_support(*quad, edges);
    if (support < kLeastSupport) continue;
    // A smaller shape with clearer edges can win: 150,000 at support 0.9 scores 135,000 and beats
    // 200,000 at 0.6 with 120,000. On a tie the component found first stays.
    const double score = quad_area * support;
    if (!best || score > best_score) {
      best = quad;
      best_support = support;
      best_score = score;
    }
  }
  if (!best) return std::nullopt;
  return detect::order_corners(*best, best_support, grid, picture.width, picture.height);
}

}  // namespace lv_edit
