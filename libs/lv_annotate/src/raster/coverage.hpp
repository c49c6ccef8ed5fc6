#pragma once
// The anti-aliased coverage of one shape on a picture of a given size, kept as runs row by row (a byte
// per pixel along the edges, one byte for a whole run inside): rasterised once, then blended onto the
// picture's rows in as many pieces as wanted, each piece giving the very pixels one blend of the whole
// would.

#include <cstdint>
#include <span>
#include <vector>

#include "lv_annotate/annotation.hpp"
#include "pixmap.hpp"

namespace lv_annotate::raster {

class Coverage {
 public:
  // Append runs starting at (x, y): of `covers.size()` coverage values, or of `length` pixels all
  // covered by `cover`. Rows must come in ascending order.
  void add_run(std::int32_t x, std::int32_t y, std::span<const std::uint8_t> covers);
  void add_solid_run(std::int32_t x, std::int32_t y, std::uint32_t length, std::uint8_t cover);

  // The rows that have any coverage; empty when there is none.
  RowSpan rows() const;

  // Source-over of `color` through the coverage onto those of `rows` that the coverage reaches.
  void blend(Pixmap& target, model::Color color, RowSpan rows) const;

  std::size_t bytes() const { return runs_.size() * sizeof(Run) + covers_.size(); }

 private:
  struct Run {
    std::int32_t x;
    std::int32_t y;
    std::uint32_t length;
    bool solid;               // one coverage value for the whole run
    std::size_t first_cover;  // index of the run's first (or only) byte in the cover list
  };

  std::vector<Run> runs_;
  std::vector<std::uint8_t> covers_;
};

}  // namespace lv_annotate::raster
