#include "marks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lv_base/overloaded.hpp"
#include "shadow.hpp"

namespace lv_annotate::raster {

void Marks::blend(Coverage coverage, model::Color color) {
  if (color.a == 0 || coverage.rows().empty()) return;
  marks_.emplace_back(Blend{std::move(coverage), color});
}

void Marks::darken(PixelBox box, std::vector<std::uint8_t> plane, float strength) {
  marks_.emplace_back(Darken{box, std::move(plane), darken_table(strength)});
}

namespace {

// The rows a width x height source placed by `placement` can touch, a row to spare on either side; all
// rows when a corner is not a finite number.
RowSpan rows_reached(const Transform& placement, std::uint32_t width, std::uint32_t height) {
  float top = std::numeric_limits<float>::infinity(), bottom = -top;
  for (const Vec2 corner : {Vec2{0, 0}, Vec2{static_cast<float>(width), 0}, Vec2{0, static_cast<float>(height)},
                            Vec2{static_cast<float>(width), static_cast<float>(height)}}) {
    const float y = placement.apply(corner).y;
    if (!std::isfinite(y)) return {};
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  const double first = std::floor(static_cast<double>(top)) - 1;
  const double end = std::ceil(static_cast<double>(bottom)) + 1;
  if (end <= 0) return {0, 0};
  const auto row = [](double v) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(UINT32_MAX)));
  };
  return {row(first), row(end)};
}

}  // namespace

void Marks::draw(Pixmap source, const Transform& placement, float opacity, Sampling sampling) {
  const RowSpan reach = rows_reached(placement, source.width, source.height);
  marks_.emplace_back(Draw{std::move(source), placement, opacity, sampling, reach});
}

void Marks::lay_down(Pixmap& picture, RowSpan rows) const {
  for (const auto& mark : marks_) {
    std::visit(lv_base::Overloaded{
                   [&](const Blend& b) { b.coverage.blend(picture, b.color, rows); },
                   [&](const Darken& d) {
                     const RowSpan part = rows.within({d.box.y0, d.box.y1});
                     if (part.empty()) return;
                     const std::size_t columns = d.box.x1 - d.box.x0;
                     const std::span<const std::uint8_t> plane(d.plane);
                     raster::darken(picture, {d.box.x0, part.first, d.box.x1, part.end},
                            plane.subspan((part.first - d.box.y0) * columns), *d.table);
                   },
                   [&](const Draw& d) {
                     // Placing the source costs the same for a band it misses as for one it covers.
                     if (rows.within(d.reach).empty()) return;
                     draw_pixmap(picture, d.source, d.placement, d.opacity, d.sampling, rows);
                   },
               },
               mark);
  }
}

std::size_t Marks::bytes() const {
  std::size_t total = 0;
  for (const auto& mark : marks_) {
    total += sizeof(mark) + std::visit(lv_base::Overloaded{
                                           [](const Blend& b) { return b.coverage.bytes(); },
                                           [](const Darken& d) { return d.plane.size(); },
                                           [](const Draw& d) { return d.source.data.size(); },
                                       },
                                       mark);
  }
  return total;
}

}  // namespace lv_annotate::raster
