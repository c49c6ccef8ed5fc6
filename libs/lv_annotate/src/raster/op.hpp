#pragma once
// One drawing operation: a path filled with the nonzero rule, or stroked with round caps and joins.
// Every operation is painted in one solid colour, anti-aliased, source-over.

#include <cstdint>
#include <span>
#include <variant>

#include "coverage.hpp"
#include "lv_annotate/geometry.hpp"
#include "path.hpp"
#include "pixmap.hpp"

namespace lv_annotate::raster {

// Stroke widths are held within this, so a wild width cannot make the stroker work without end.
inline constexpr float kMaxStrokeWidth = 100'000;

struct Op {
  struct Fill {
    Path path;
  };
  struct Stroke {
    Path path;
    float width = 0;
  };
  std::variant<Fill, Stroke> shape;

  static Op fill(Path path) { return Op{Fill{std::move(path)}}; }
  static Op stroke(Path path, float width) { return Op{Stroke{std::move(path), width}}; }

  const Path& path() const;
  // Half the clamped stroke width; 0 for a fill.
  float half_width() const;

  // What the operation covers of a width x height picture, its path mapped by `transform`.
  Coverage cover(const Transform& transform, std::uint32_t width, std::uint32_t height) const;

  // Paints the operation into `target`, its path mapped by `transform`.
  void draw(Pixmap& target, model::Color color, const Transform& transform) const;
  // What painting it opaque does to the alpha of a width x height layer, on that layer's alpha alone.
  void draw_alpha(std::span<std::uint8_t> plane, std::uint32_t width, std::uint32_t height,
                  const Transform& transform) const;
};

}  // namespace lv_annotate::raster
