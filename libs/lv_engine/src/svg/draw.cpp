// The handle is created without a base file, so librsvg resolves no reference outside the document:
// only data: URLs load.

#include "svg/draw.hpp"

#include <cairo.h>
#include <fmt/format.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "lv_engine/svg.hpp"
#include "lv_engine/svg_fontdb.hpp"
#include "svg/tree_cost.hpp"

namespace lv_engine::svg {
namespace {

constexpr std::uint64_t kMaxLayerBytes = 1ull << 30;
constexpr float kLongSideFloor = 2048, kLongSideCeiling = kMaxLongSide;
// Used when the drawing gives no size at all (neither width and height nor a view box).
constexpr double kDefaultSide = 100;

struct RasterSize {
  std::uint32_t width, height;
};

// Converting a float outside the target's range is undefined, so both ends are handled first. The
// negated test also sends NaN to 0. The upper constant rounds to 2^32 as a float, and the next
// float below it still fits.
std::uint32_t saturate(float v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0f) return 4294967295u;
  return std::uint32_t(v);
}

// Enlarges small drawings until the longer side is 2048, keeps sizes between floor and ceiling,
// and shrinks larger ones to the ceiling. 100 x 50 gets scale 20.48 and becomes 2048 x 1024; 4000
// x 1000 keeps scale 1.
RasterSize raster_size(float w, float h) {
  float longest = std::fmax(w, h);
  // A tiny positive double can arrive here as 0; this keeps the divisions below from dividing by
  // zero.
  longest = std::fmax(longest, FLT_MIN);
  const float scale = std::fmin(kLongSideCeiling / longest, std::fmax(kLongSideFloor / longest, 1.0f));
  // A very thin drawing can round to 0 on its short side, so each side gets at least one pixel.
  return {std::max(saturate(std::round(w * scale)), 1u), std::max(saturate(std::round(h * scale)), 1u)};
}

// The drawing's size in pixels: its width and height, else its view box, else a default square.
void drawing_size(RsvgHandle* handle, double& w, double& h) {
  // Fails when the size cannot be settled in pixels, for instance when it is given in percentages.
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) return;
  gboolean has_width = FALSE, has_height = FALSE, has_viewbox = FALSE;
  RsvgLength width{}, height{};
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &width, &has_height, &height, &has_viewbox,
                                       &viewbox);
  if (has_viewbox) {
    w = viewbox.width, h = viewbox.height;
  } else {
    w = h = kDefaultSide;
  }
}

struct HandleDeleter {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct CairoDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Takes over the error and frees it, so the caller must not use the pointer afterwards.
std::string take_message(GError* error) {
  std::string message = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return message;
}

std::unexpected<Refusal> refused(std::string text) {
  return std::unexpected(Refusal{.text = std::move(text)});
}

// Cairo's premultiplied native-endian ARGB words become straight RGBA bytes where they are.
void to_straight_rgba(cairo_surface_t* surface) {
  std::uint8_t* p = cairo_image_surface_get_data(surface);
  const std::size_t count = std::size_t(cairo_image_surface_get_width(surface)) *
                            std::size_t(cairo_image_surface_get_height(surface));
  for (std::size_t i = 0; i < count; ++i, p += 4) {
    std::uint32_t argb;
    // Read the whole word before writing, because the result goes into the same four bytes. The
    // shifts then work on either byte order.
    std::memcpy(&argb, p, 4);
    const unsigned a = argb >> 24, r = argb >> 16 & 255, g = argb >> 8 & 255, b = argb & 255;
    if (a == 0) {
      p[0] = p[1] = p[2] = p[3] = 0;
    } else if (a == 255) {
      p[0] = std::uint8_t(r), p[1] = std::uint8_t(g), p[2] = std::uint8_t(b), p[3] = 255;
    } else {
      // Undoes the premultiplication, with a / 2 added to round to nearest: r = 64 at a = 128
      // gives 16384 / 128 = 128. The min holds a colour value larger than its alpha at 255 instead
      // of letting it wrap.
      p[0] = std::uint8_t(std::min(255u, (r * 255 + a / 2) / a));
      p[1] = std::uint8_t(std::min(255u, (g * 255 + a / 2) / a));
      p[2] = std::uint8_t(std::min(255u, (b * 255 + a / 2) / a));
      p[3] = std::uint8_t(a);
    }
  }
}

}  // namespace

Drawing::Drawing(cairo_surface_t* surface) : surface_(surface) {}
// The source is left with null, which its destructor skips, so the surface is destroyed once.
Drawing::Drawing(Drawing&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}
Drawing::~Drawing() {
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}
std::uint32_t Drawing::width() const { return std::uint32_t(cairo_image_surface_get_width(surface_)); }
std::uint32_t Drawing::height() const { return std::uint32_t(cairo_image_surface_get_height(surface_)); }
// An ARGB32 row is exactly width * 4 bytes, so the rows follow one another without gaps.
std::span<const std::uint8_t> Drawing::rgba() const {
  return {cairo_image_surface_get_data(surface_), std::size_t{width()} * height() * 4};
}

std::expected<Drawing, Refusal> draw(std::string_view text, std::uint64_t max_pixels) {
  // Pango keeps its default font map per thread, so this has to run on the thread that renders,
  // before the text is laid out.
  fontdb().use_on_this_thread();
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, HandleDeleter> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error));
  if (!handle) return refused(fmt::format("svg: {}", take_message(error)));

  double w = 0, h = 0;
  drawing_size(handle.get(), w, h);
  // Written as negated comparisons so that NaN is refused too.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
    return refused("svg: the drawing has no size");
  const RasterSize size = raster_size(float(w), float(h));
  const std::uint64_t pixels = std::uint64_t{size.width} * size.height;
  if (pixels > max_pixels)
    return std::unexpected(Refusal{.too_large = true, .width = size.width, .height = size.height});

  const TreeCost cost = tree_cost(text, kMaxExpandedElements);
  if (cost.expanded_elements > kMaxExpandedElements)
    return refused(fmt::format("svg: the drawing has more than {} elements once references are expanded",
                               kMaxExpandedElements));
  // Each layer is counted as a full canvas of four bytes a pixel. At 8192 x 8192 that is 256 MiB,
  // so four nested layers just fit and a fifth is refused.
  if (cost.layer_depth > kMaxLayerDepth || pixels * 4 * std::uint64_t(cost.layer_depth) > kMaxLayerBytes)
    return refused(
        fmt::format("svg: too many nested transparency, filter, mask or clip layers ({})", cost.layer_depth));

  // Cairo takes signed sizes, hence the clamps. It reports failure through the surface's status,
  // not a null pointer, and canvas owns the surface from here on, so the early returns release it.
  Drawing canvas(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                            int(std::min<std::uint32_t>(size.width, INT32_MAX)),
                                            int(std::min<std::uint32_t>(size.height, INT32_MAX))));
  if (cairo_surface_status(canvas.surface()) != CAIRO_STATUS_SUCCESS)
    return refused("svg: invalid raster size");
  {
    std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(canvas.surface()));
    // Each axis has its own factor because the sides were rounded separately: 3 x 2 becomes 2048 x
    // 1365, with factors of about 682.67 and 682.5. The viewport stays in the drawing's own units.
    cairo_scale(cr.get(), double(size.width) / w, double(size.height) / h);
    const RsvgRectangle viewport{0, 0, w, h};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error))
      return refused(fmt::format("svg: {}", take_message(error)));
  }
  // Cairo requires a flush before its pixels are accessed directly. After the conversion the
  // surface no longer holds cairo's own format, so nothing may be drawn on it.
  cairo_surface_flush(canvas.surface());
  to_straight_rgba(canvas.surface());
  return canvas;
}

}  // namespace lv_engine::svg
