/*
 * Extends a picture by margins on its four sides. Sizes are checked first, then synthesize builds
 * the whole canvas, source area included. A picture with transparency comes back premultiplied, so
 * its canvas is converted to straight alpha and then has the input's own pixels copied over the
 * middle; an opaque one needs neither step. Failures return as EditError, and success carries a
 * note on how the fill was made.
 */
#include "lv_edit/extend.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "bands.hpp"
#include "extend_synthesis.hpp"

namespace lv_edit::extend {
namespace {

constexpr std::uint64_t kCanvasLimit = 64'000'000;
constexpr std::uint64_t kMaxSide = std::uint64_t{1} << 32;
constexpr const char* kNote =
    "Extend: content-aware fill from the image's own pixels (PatchMatch), not generative.";

void unpremultiply(RgbaRaster& canvas) {
  const std::size_t row_bytes = std::size_t{canvas.width} * 4;
  parallel_bands(canvas.height, [&](std::size_t y) {
    std::uint8_t* row = canvas.rgba.data() + y * row_bytes;
    for (std::uint8_t* p = row; p != row + row_bytes; p += 4) {
      const std::uint32_t alpha = p[3];
      if (alpha == 0) {
        std::fill_n(p, 4, 0);
      } else if (alpha != 255) {
        // Adding alpha / 2 rounds to nearest: value 64 at alpha 128 gives (16320 + 64) / 128 =
        // 128. A colour above its alpha would pass 255, for example 130 at alpha 128 gives 259, so
        // the result is capped before the narrowing cast.
        for (int c = 0; c < 3; ++c)
          p[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (p[c] * 255 + alpha / 2) / alpha));
      }
    }
    return true;
  });
}

// Premultiplying loses colour under low alpha, so the input's own pixels go back as they came.
void copy_original(RgbaRaster& canvas, const RgbaRaster& picture, const Margins& margins) {
  const std::size_t row_bytes = std::size_t{picture.width} * 4;
  parallel_bands(picture.height, [&](std::size_t y) {
    std::memcpy(canvas.rgba.data() + ((margins.top + y) * canvas.width + margins.left) * 4,
                picture.rgba.data() + y * row_bytes, row_bytes);
    return true;
  });
}

}  // namespace

EditResult extend(const RgbaRaster& picture, const Margins& margins, std::uint64_t limit,
                  const EditContext& context) {
  const std::uint64_t w = picture.width, h = picture.height;
  if (w == 0 || h == 0) return std::unexpected(EditError::invalid("image is empty"));
  if (margins.left > 2 * w || margins.right > 2 * w || margins.top > 2 * h || margins.bottom > 2 * h)
    return std::unexpected(
        EditError::invalid("each margin must be at most twice the image side on its axis"));
  // Summed in 64 bits, since with margins up to twice the side a canvas can reach five times the
  // input on each axis.
  const std::uint64_t width = w + margins.left + margins.right;
  const std::uint64_t height = h + margins.top + margins.bottom;
  const std::uint64_t effective_limit = std::min(limit, kCanvasLimit);
  // Keeps both sides within the 32-bit fields and sums of Geom, and their product within 64 bits.
  if (width >= kMaxSide || height >= kMaxSide)
    return std::unexpected(EditError::too_large(width, height, effective_limit));
  if (auto fits = check_pixel_limit(width, height, effective_limit); !fits)
    return std::unexpected(fits.error());
  if (margins.left == 0 && margins.top == 0 && margins.right == 0 && margins.bottom == 0)
    return EditOutput{picture, {"No margins requested; image unchanged."}};
  if (context.cancelled()) return std::unexpected(EditError::cancelled());

  const bool opaque = raster::is_opaque(picture);
  const patchmatch::Geom geom{picture.width, picture.height, margins.left,
                              margins.top,   margins.right,  margins.bottom};
  auto canvas = synthesize(picture, geom, opaque, context);
  if (!canvas) return std::unexpected(canvas.error());
  if (!opaque) {
    // This order matters: unpremultiplying last would rescale the restored pixels, which are
    // already in straight alpha.
    unpremultiply(*canvas);
    copy_original(*canvas, picture, margins);
  }
  context.report(1.0f, "Extend");
  return EditOutput{std::move(*canvas), {kNote}};
}

}  // namespace lv_edit::extend
