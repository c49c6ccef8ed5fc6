#pragma once
// Shrinking a large picture by successive halvings before it is resampled to its drawn size: each
// halving averages blocks of pixels, which a single bicubic pass over a far smaller target would not.

#include <cstdint>
#include <optional>

#include "pixmap.hpp"

namespace lv_annotate::raster {

struct Halving {
  bool width = false;
  bool height = false;
  friend bool operator==(const Halving&, const Halving&) = default;
};

// The next halving of a `width` × `height` map drawn into a box of `box_width` × `box_height`: each side
// more than twice the box's (and at least 2 pixels) is halved; none when neither is.
std::optional<Halving> next_halving(std::uint32_t width, std::uint32_t height, float box_width,
                                    float box_height);

// One halving: ⌈side / 2⌉ in each direction asked for, each pixel the rounded average of the 2 × 2,
// 2 × 1 or 1 × 2 block it covers (fewer pixels at the right and bottom edges).
Pixmap halve(const Pixmap& map, Halving halving);

// Halves until no side is more than twice the box's.
Pixmap reduce_to_fit(Pixmap map, float box_width, float box_height);

}  // namespace lv_annotate::raster
