/*
 * Turns a redaction's bounds into a pixel box and changes the pixels in it. place_redaction does
 * the checking and reporting without touching the picture, and carry_out then picks the method.
 * apply_redaction chains the two and notes the solid boxes for verify_solid. That check sees the
 * pixels as they are when it runs, so it belongs after the last redaction.
 */
#include "redaction.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lv_annotate::raster {
namespace {

using model::RedactionMethod;
using model::RedactionShape;

constexpr std::uint8_t kOpaqueBlack[4] = {0, 0, 0, 255};

void fill_solid(Pixmap& picture, PixelBox box) {
  const std::size_t row_bytes = std::size_t{box.x1 - box.x0} * 4;
  std::vector<std::uint8_t> row(row_bytes);
  for (std::size_t i = 0; i < row_bytes; i += 4) std::memcpy(&row[i], kOpaqueBlack, 4);
  for (std::uint32_t y = box.y0; y < box.y1; ++y)
    std::memcpy(picture.pixel(box.x0, y), row.data(), row_bytes);
}

bool solid_black(const Pixmap& picture, PixelBox box) {
  for (std::uint32_t y = box.y0; y < box.y1; ++y) {
    const std::uint8_t* p = picture.pixel(box.x0, y);
    for (std::uint32_t x = box.x0; x < box.x1; ++x, p += 4) {
      // Alpha counts too: black with alpha 254 fails.
      if (std::memcmp(p, kOpaqueBlack, 4) != 0) return false;
    }
  }
  return true;
}

// Clamped first, because converting an out-of-range double is undefined. NaN would pass through
// the clamp, so callers must rule it out.
std::uint32_t snap(double v, std::uint32_t limit) {
  return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
}

}  // namespace

std::variant<PlacedRedaction, DrawOutcome> place_redaction(std::uint32_t W, std::uint32_t H,
                                                           const model::Annotation::Redaction& redaction,
                                                           RenderReport& report) {
  const bool solid = redaction.method == RedactionMethod::solid;
  const model::Rect& b = redaction.bounds;
  // A negative size extends the other way: x 50 with width -20 becomes x0 30 and w 20.
  const double x0 = b.width < 0 ? b.x + b.width : b.x;
  const double w = b.width < 0 ? -b.width : b.width;
  const double y0 = b.height < 0 ? b.y + b.height : b.y;
  const double h = b.height < 0 ? -b.height : b.height;

  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0)) {
    if (solid) {
      // The region stays visible, so the report may no longer vouch for the solid redactions. The
      // other methods carry no such promise and are just skipped.
      report.redactions_verified = false;
      report.warnings.emplace_back("solid redaction has invalid or empty bounds and was not applied");
    }
    return Skipped{"invalid bounds"};
  }

  // Rounded outward, so that partly covered pixels are included: x 10.4 with width 5.2 gives
  // columns 10 up to, not including, 16.
  const PixelBox box{snap(std::floor(x0), W), snap(std::floor(y0), H), snap(std::ceil(x0 + w), W),
                     snap(std::ceil(y0 + h), H)};
  if (box.x1 <= box.x0 || box.y1 <= box.y0) {
    if (!solid) return Nothing{};
    // Nothing in the picture was to be hidden, so `redactions_verified` stays as it is.
    if (x0 + w <= 0 || y0 + h <= 0 || x0 >= W || y0 >= H) {
      report.warnings.emplace_back("redaction lies entirely outside the image");
      return Nothing{};
    }
    // Reached when a tiny size is lost in rounding: x 10 with width 1e-20 still ends at 10, giving
    // a box without columns.
    report.redactions_verified = false;
    report.warnings.emplace_back("solid redaction snapped to an empty pixel box and was not applied");
    return Skipped{"empty pixel box"};
  }
  // The size and ellipse come from the unclipped bounds, so a redaction cut by the picture's edge
  // keeps its curve instead of being squeezed into the box.
  return PlacedRedaction{redaction.method, redaction.shape == RedactionShape::ellipse, box, w, h,
                         InscribedEllipse{x0 + w / 2, y0 + h / 2, w / 2, h / 2}};
}

void carry_out(Pixmap& picture, const PlacedRedaction& r) {
  switch (r.method) {
    case RedactionMethod::solid:
      // The whole box, whatever the shape: nothing of the region may show at its corners.
      fill_solid(picture, r.box);
      break;
    case RedactionMethod::pixelate:
      pixelate(picture, r.box, r.width, r.height, r.round ? std::optional(r.ellipse) : std::nullopt);
      break;
    case RedactionMethod::erase:
      if (r.round) {
        erase_fill_round(picture, r.box, r.ellipse);
      } else {
        erase_fill(picture, r.box);
      }
      break;
  }
}

DrawOutcome apply_redaction(Pixmap& picture, const model::Annotation::Redaction& redaction,
                            RenderReport& report, std::vector<PixelBox>& solid_boxes) {
  auto placed = place_redaction(picture.width, picture.height, redaction, report);
  if (const auto* outcome = std::get_if<DrawOutcome>(&placed)) return *outcome;
  const auto& r = std::get<PlacedRedaction>(placed);
  carry_out(picture, r);
  // Noted only after the fill; a redaction that was not placed has returned above and is not
  // checked.
  if (r.method == RedactionMethod::solid) solid_boxes.push_back(r.box);
  return Drawn{};
}

void verify_solid(const Pixmap& picture, const std::vector<PixelBox>& solid_boxes, RenderReport& report) {
  for (const PixelBox& box : solid_boxes) {
    if (solid_black(picture, box)) continue;
    report.redactions_verified = false;
    report.warnings.emplace_back("solid redaction verification failed");
  }
}

}  // namespace lv_annotate::raster
