/*
 * Makes the background of a picture transparent, either with a subject mask from a backend or with
 * a flat fill. The entry point checks the pixel limit first, then follows the method asked for;
 * the automatic method tries the mask when the backend is available and falls back to the fill
 * when the mask fails. Both ways return a new raster with notes that tell the user what was done.
 */
#include "lv_edit/background.hpp"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <utility>

#include "byte_rounding.hpp"
#include "flat_fill.hpp"
#include "removal_caveat.hpp"

namespace lv_edit::background {
namespace {

// NaN counts as background: a mask value that says nothing keeps nothing.
float weight(float mask_value) { return mask_value > 0.0f ? std::min(mask_value, 1.0f) : 0.0f; }

// Scales each pixel's alpha by its mask weight and leaves the colour bytes as they are.
// Cancellation is tested before and after the mask is made, not inside the pixel loops.
EditResult by_vision(const RgbaRaster& picture, const EditContext& context,
                     const vision::MaskBackend& masks) {
  if (context.cancelled()) return std::unexpected(EditError::cancelled());
  context.report(0.05f, "Removing background (subject mask)");
  auto mask = masks.foreground_mask(picture, context);
  if (!mask) return std::unexpected(mask.error());
  if (context.cancelled()) return std::unexpected(EditError::cancelled());
  const std::size_t n = static_cast<std::size_t>(picture.pixel_count());
  // The loops below index the mask by pixel number, so a shorter mask would be read past its end.
  if (mask->size() != n)
    return std::unexpected(EditError::failed("the subject mask has the wrong size"));

  RgbaRaster out = picture;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n), [&](const tbb::blocked_range<std::size_t>& range) {
    for (std::size_t i = range.begin(); i != range.end(); ++i) {
      std::uint8_t& alpha = out.rgba[i * 4 + 3];
      // Existing transparency is kept as a factor: alpha 200 under a weight of 0.25 becomes 50.
      alpha = to_byte(static_cast<float>(alpha) * weight((*mask)[i]));
    }
  });
  const double sum = tbb::parallel_reduce(
      tbb::blocked_range<std::size_t>(0, n), 0.0,
      [&](const tbb::blocked_range<std::size_t>& range, double acc) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) acc += weight((*mask)[i]);
        return acc;
      },
      std::plus<>{});
  // Weights of 1, 1, 0.5 and 0 over four pixels sum to 2.5, which gives a removed share of 0.375.
  // The share comes from the mask alone, whatever alpha the picture had before.
  const double removed = 1.0 - sum / static_cast<double>(n);

  std::vector<std::string> notes{"Background removed with a subject mask."};
  add_removal_caveat(notes, removed);
  return EditOutput{std::move(out), std::move(notes)};
}

}  // namespace

EditResult remove_background(const RgbaRaster& picture, RemoveBackgroundMethod method, std::uint64_t limit,
                             const EditContext& context, const vision::MaskBackend& masks) {
  if (auto fits = check_pixel_limit(picture.width, picture.height, limit); !fits)
    return std::unexpected(fits.error());
  switch (method) {
    case RemoveBackgroundMethod::vision: return by_vision(picture, context, masks);
    case RemoveBackgroundMethod::flat: return by_flat_fill(picture, context);
    case RemoveBackgroundMethod::automatic: break;
  }
  if (!masks.available()) return by_flat_fill(picture, context);
  auto masked = by_vision(picture, context, masks);
  // A cancelled mask must not start the flat fill, so cancellation is returned just like success.
  if (masked || std::holds_alternative<EditError::Cancelled>(masked.error().value())) return masked;
  auto filled = by_flat_fill(picture, context);
  if (filled) {
    // Placed first, so the reason for the switch is read before the fill's own notes. If the fill
    // fails too, its error is the one returned.
    filled->notes.insert(
        filled->notes.begin(),
        fmt::format("The subject mask did not work ({}); used the flat fill instead.", masked.error().text()));
  }
  return filled;
}

}  // namespace lv_edit::background
