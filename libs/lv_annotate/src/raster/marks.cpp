/*
 * Queues marks of three kinds, each taking over the coverage or pixels moved into it, and replays
 * them on a picture through one visitor. The order of the queue matters, because a mark is
 * composited over what earlier ones left. Replay only reads the queue and hands each mark the
 * requested rows, so the same marks can be laid down again for another band. The row hull tells
 * which part of a picture is worth replaying.
 */
#include "marks.hpp"

#include <algorithm>
#include <span>

#include "lv_base/overloaded.hpp"
#include "shadow.hpp"

namespace lv_annotate::raster {

void Marks::blend(Coverage coverage, model::Color color) {
  // A mark that could change nothing is not queued, so empty() stays true after it.
  if (color.a == 0 || coverage.rows().empty()) return;
  marks_.emplace_back(Blend{std::move(coverage), color});
}

void Marks::darken(PixelBox box, std::vector<std::uint8_t> plane, float strength) {
  marks_.emplace_back(Darken{box, std::move(plane), darken_table(strength)});
}

void Marks::draw(Pixmap source, const Transform& placement, float opacity, Sampling sampling) {
  marks_.emplace_back(Draw{std::move(source), placement, opacity, sampling});
}

void Marks::lay_down(Pixmap& picture, RowSpan rows) const {
  for (const auto& mark : marks_) {
    std::visit(
        lv_base::Overloaded{
            [&](const Blend& b) { b.coverage.blend(picture, b.color, rows); },
            [&](const Darken& d) {
              // The plane starts at the box's first row, not the band's, so the rows above the
              // band are skipped: for a box from row 10, 8 columns wide, and a band from row 16,
              // that is 6 * 8 = 48 bytes.
              const RowSpan part = rows.within({d.box.y0, d.box.y1});
              if (part.empty()) return;
              const std::size_t columns = d.box.x1 - d.box.x0;
              const std::span<const std::uint8_t> plane(d.plane);
              raster::darken(picture, {d.box.x0, part.first, d.box.x1, part.end},
                             plane.subspan((part.first - d.box.y0) * columns), *d.table);
            },
            [&](const Draw& d) { draw_pixmap(picture, d.source, d.placement, d.opacity, d.sampling, rows); },
        },
        mark);
  }
}

RowSpan Marks::rows(std::uint32_t height) const {
  // Starts inverted, so the first mark that reaches the picture sets both ends; if none does, it
  // is returned like this and counts as empty.
  RowSpan hull{height, 0};
  for (const auto& mark : marks_) {
    const RowSpan reached =
        std::visit(lv_base::Overloaded{
                       [](const Blend& b) { return b.coverage.rows(); },
                       [](const Darken& d) {
                         return RowSpan{d.box.y0, d.box.y1};
                       },
                       [&](const Draw& d) { return draw_pixmap_rows(d.source, d.placement, height); },
                   },
                   mark);
    const RowSpan in_picture = reached.within({0, height});
    // An empty span still has end values, which would stretch the hull if they were merged.
    if (in_picture.empty()) continue;
    hull = {std::min(hull.first, in_picture.first), std::max(hull.end, in_picture.end)};
  }
  return hull;
}

std::size_t Marks::bytes() const {
  std::size_t total = 0;
  for (const auto& mark : marks_) {
    total +=
        sizeof(mark) + std::visit(lv_base::Overloaded{
                                      [](const Blend& b) { return b.coverage.bytes(); },
                                      // Counted with each mark: it may be its strength's only one.
                                      [](const Darken& d) { return d.plane.size() + sizeof(DarkenTable); },
                                      [](const Draw& d) { return d.source.data.size(); },
                                  },
                                  mark);
  }
  return total;
}

}  // namespace lv_annotate::raster
