#pragma once
// Redactions hide a region of the picture, working on the premultiplied working copy: solid (opaque
// black, then checked pixel by pixel), pixelate (a mosaic of averaged blocks) and erase (colours grown
// inward from the pixels around the region).
//
// Only solid redactions are proven: a mosaic with small blocks over large text can still be read, and an
// erase copies what surrounds it. Callers that must guarantee hiding rely on `redactions_verified`,
// which speaks for the solid ones alone.

#include <optional>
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

// The methods, on a box already snapped to whole pixels and clipped to the picture. The ellipse is
// the one inscribed in the redaction's own bounds, which may reach beyond the box.
struct InscribedEllipse {
  double cx, cy, rx, ry;
};
void pixelate(Pixmap& picture, PixelBox box, double bounds_width, double bounds_height,
              const std::optional<InscribedEllipse>& mask);
std::uint32_t pixelate_block_size(double bounds_width, double bounds_height, PixelBox box);
void erase_fill(Pixmap& picture, PixelBox box);
void erase_fill_round(Pixmap& picture, PixelBox box, InscribedEllipse ellipse);
// How many points around an erased ellipse its colours are sampled at.
std::size_t erase_ring_samples(const InscribedEllipse& ellipse);

}  // namespace lv_annotate::raster
