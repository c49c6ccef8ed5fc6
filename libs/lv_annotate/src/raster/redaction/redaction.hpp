#pragma once
// Redactions hide a region of the picture, working on the premultiplied working copy: solid (opaque
// black, then checked pixel by pixel), pixelate (a mosaic of averaged blocks) and erase (colours grown
// inward from the pixels around the region).
//
// Only solid redactions are proven: a mosaic with small blocks over large text can still be read, and an
// erase copies what surrounds it. Callers that must guarantee hiding rely on `redactions_verified`,
// which speaks for the solid ones alone.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "../outcome.hpp"
#include "../pixmap.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_annotate/render.hpp"

namespace lv_annotate::raster {

// Applies one redaction. A solid one that was filled adds its box to `solid_boxes` for verify_solid.
DrawOutcome apply_redaction(Pixmap& picture, const model::Annotation::Redaction& redaction,
                            RenderReport& report, std::vector<PixelBox>& solid_boxes);

// Checks that every solid box is still wholly opaque black; one warning per failing box.
void verify_solid(const Pixmap& picture, const std::vector<PixelBox>& solid_boxes, RenderReport& report);

struct InscribedEllipse {
  double cx, cy, rx, ry;
};

// A redaction whose bounds are good and reach the picture: all that is left is changing pixels, which
// can neither fail nor warn.
struct PlacedRedaction {
  model::RedactionMethod method;
  bool round;
  PixelBox box;              // snapped to whole pixels, clipped to the picture, not empty
  double width, height;      // of the normalised bounds
  InscribedEllipse ellipse;  // inscribed in the bounds, which may reach beyond the box
};

// apply_redaction split in two. Placing gives the outcome, warnings and `redactions_verified` change
// of bounds that are bad or miss the picture, or the redaction to carry out, whose outcome is Drawn.
std::variant<PlacedRedaction, DrawOutcome> place_redaction(std::uint32_t width, std::uint32_t height,
                                                           const model::Annotation::Redaction& redaction,
                                                           RenderReport& report);
void carry_out(Pixmap& picture, const PlacedRedaction& redaction);
// Every pixel that carrying out the redaction may read or write: its box, and for an erasure the
// pixels around it that its colours grow from.
PixelBox reach(const PlacedRedaction& redaction, std::uint32_t width, std::uint32_t height);
// The wave each redaction is carried out in: the one after the last wave holding an earlier redaction
// whose reach shares a pixel with its own. A wave's redactions touch pixels of their own only.
std::vector<std::size_t> waves_of(std::span<const PlacedRedaction> redactions, std::uint32_t width,
                                  std::uint32_t height);
// Carries out every redaction as doing so one after the other in list order would, on several cores:
// the waves one after the other, the redactions of a wave side by side.
void carry_out_all(Pixmap& picture, std::span<const PlacedRedaction> redactions);

// Calls `rows(first, end)` on groups of the rows from `first` to `end`, each of `row_pixels` pixels,
// several groups at once: a large redaction is shared among the cores where its rows can be worked out
// apart.
template <class Rows>
void in_row_groups(std::uint32_t first, std::uint32_t end, std::uint64_t row_pixels, const Rows& rows) {
  // Some eight thousand pixels a group at least: enough work to outweigh handing it to another core.
  const auto grain =
      static_cast<std::uint32_t>(std::max<std::uint64_t>(1, 8192 / std::max<std::uint64_t>(row_pixels, 1)));
  tbb::parallel_for(
      tbb::blocked_range<std::uint32_t>(first, end, grain),
      [&](const tbb::blocked_range<std::uint32_t>& group) { rows(group.begin(), group.end()); });
}

// The methods, on a box already snapped to whole pixels and clipped to the picture. The ellipse is
// the one inscribed in the redaction's own bounds, which may reach beyond the box.
void pixelate(Pixmap& picture, PixelBox box, double bounds_width, double bounds_height,
              const std::optional<InscribedEllipse>& mask);
std::uint32_t pixelate_block_size(double bounds_width, double bounds_height, PixelBox box);
void erase_fill(Pixmap& picture, PixelBox box);
void erase_fill_round(Pixmap& picture, PixelBox box, InscribedEllipse ellipse);
// How many points around an erased ellipse its colours are sampled at.
std::size_t erase_ring_samples(const InscribedEllipse& ellipse);

}  // namespace lv_annotate::raster
