#pragma once
// What drawing one annotation leaves on the picture, kept aside in the order it was made: coverage
// blended in a colour, a shadow darkening through its plane, a side layer or sprite drawn over. Making
// them never reads the picture, so annotations can be drawn side by side on any threads; laying them
// down band by band of rows then gives the pixels of drawing them straight onto the picture.

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "coverage.hpp"
#include "lv_annotate/annotation.hpp"
#include "pixmap.hpp"

namespace lv_annotate::raster {

struct DarkenTable;

class Marks {
 public:
  void blend(Coverage coverage, model::Color color);
  // Source-over of black through `plane`, which covers `box`; see darkened() in shadow.hpp.
  void darken(PixelBox box, std::vector<std::uint8_t> plane, float strength);
  // See draw_pixmap() in pixmap.hpp.
  void draw(Pixmap source, const Transform& placement, float opacity, Sampling sampling);

  // Every mark, in order, on those of `rows` of the picture that it reaches.
  void lay_down(Pixmap& picture, RowSpan rows) const;

  // The rows of a picture `height` rows high that laying the marks down may change: from the first
  // such row to the last, none when empty.
  RowSpan rows(std::uint32_t height) const;

  bool empty() const { return marks_.empty(); }
  // The memory the marks hold, near enough.
  std::size_t bytes() const;

 private:
  struct Blend {
    Coverage coverage;
    model::Color color;
  };
  struct Darken {
    PixelBox box;
    std::vector<std::uint8_t> plane;
    std::shared_ptr<const DarkenTable> table;
  };
  struct Draw {
    Pixmap source;
    Transform placement;
    float opacity;
    Sampling sampling;
  };
  std::vector<std::variant<Blend, Darken, Draw>> marks_;
};

}  // namespace lv_annotate::raster
