/*
 * Turns link boxes from picture pixels, with y growing downwards, into page rectangles, with y
 * growing upwards. map_overlay leaves the flip to the placement and map_raster does it itself.
 */
#include "link_mapping.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lv_pdf::links {

std::vector<PageLink> map_overlay(std::span<const LinkOut> links, const Placement& placement) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::vector<PageLink> mapped;
  mapped.reserve(links.size());
  for (const LinkOut& link : links) {
    const PixelBox& box = link.bounds;
    // Starts inside out, so the first corner with a number sets both edges.
    Rect bounds{kInf, kInf, -kInf, -kInf};
    const double xs[] = {box.x, box.x + box.width};
    const double ys[] = {box.y, box.y + box.height};
    // All four corners are mapped, as a turned placement can move any of them to an extreme.
    for (const double px : xs) {
      for (const double py : ys) {
        const Point p = placement.map(px, py);
        // A corner that maps to no number takes no part; with none left the box stays infinite and the
        // writer skips the link.
        if (!std::isnan(p.x)) bounds.x0 = std::min(bounds.x0, p.x), bounds.x1 = std::max(bounds.x1, p.x);
        if (!std::isnan(p.y)) bounds.y0 = std::min(bounds.y0, p.y), bounds.y1 = std::max(bounds.y1, p.y);
      }
    }
    mapped.push_back({&link, bounds});
  }
  return mapped;
}

std::vector<PageLink> map_raster(std::span<const LinkOut> links, double width, double height, double scale) {
  std::vector<PageLink> mapped;
  for (const LinkOut& link : links) {
    const PixelBox& box = link.bounds;
    const double x0 = std::max(box.x, 0.0);
    const double y0 = std::max(box.y, 0.0);
    const double x1 = std::min(box.x + box.width, width);
    const double y1 = std::min(box.y + box.height, height);
    // Written as a negation so that NaN edges are dropped too, along with empty boxes.
    if (!(x0 < x1 && y0 < y1)) continue;
    // With height 100 and scale 0.5, rows 10 to 30 become y 35 to 45.
    mapped.push_back({&link, {x0 * scale, (height - y1) * scale, x1 * scale, (height - y0) * scale}});
  }
  return mapped;
}

}  // namespace lv_pdf::links
