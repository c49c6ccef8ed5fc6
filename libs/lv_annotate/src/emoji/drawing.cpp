/*
 * Parses SVG text with librsvg and paints it through cairo into an RGBA pixel map. `parse` settles
 * the drawing's size once, and `render` uses that size as both viewport and clip. While painting,
 * the target's bytes are rearranged in place into cairo's words and put back at the end, so no
 * second pixel buffer is needed.
 */
#include "drawing.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace lv_annotate::emoji {
namespace {

// Cairo holds premultiplied pixels as native-endian 32-bit words, alpha in the top byte.
void to_cairo_words(raster::Pixmap& map) {
  // RGBA bytes 10 20 30 40 (hexadecimal) become the word 40102030. The word is complete before it
  // overwrites the four bytes it came from.
  for (std::size_t i = 0; i < map.data.size(); i += 4) {
    const std::uint8_t* p = &map.data[i];
    const std::uint32_t word =
        std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    std::memcpy(&map.data[i], &word, 4);
  }
}

// The exact inverse; the word is copied out first because its bytes are overwritten in place.
void from_cairo_words(raster::Pixmap& map) {
  for (std::size_t i = 0; i < map.data.size(); i += 4) {
    std::uint32_t word;
    std::memcpy(&word, &map.data[i], 4);
    std::uint8_t* p = &map.data[i];
    p[0] = static_cast<std::uint8_t>(word >> 16);
    p[1] = static_cast<std::uint8_t>(word >> 8);
    p[2] = static_cast<std::uint8_t>(word);
    p[3] = static_cast<std::uint8_t>(word >> 24);
  }
}

}  // namespace

// Owns one reference to the parsed document and gives it back on destruction.
struct Drawing::Handle {
  RsvgHandle* rsvg;
  ~Handle() { g_object_unref(rsvg); }
};

Drawing::Drawing(std::unique_ptr<Handle> handle, double width, double height)
    : handle_(std::move(handle)), width_(width), height_(height) {}

// Defined here because the header only declares Handle, and unique_ptr needs the whole type to
// delete it.
Drawing::~Drawing() = default;

std::shared_ptr<const Drawing> Drawing::parse(std::string_view svg) {
  GError* error = nullptr;
  RsvgHandle* rsvg =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  // The error's text is dropped; a null result is all the caller learns.
  if (error != nullptr) g_error_free(error);
  if (rsvg == nullptr) return nullptr;
  // From here the handle owns the reference, so the return for a missing size releases it too.
  auto handle = std::make_unique<Handle>(rsvg);
  double width = 0, height = 0;
  // Fails when the width and height cannot be turned into pixels, as with percentages; the view
  // box then gives the size.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(rsvg, &width, &height)) {
    gboolean has_width = FALSE, has_height = FALSE, has_viewbox = FALSE;
    RsvgLength ignored_width{}, ignored_height{};
    RsvgRectangle viewbox{};
    rsvg_handle_get_intrinsic_dimensions(rsvg, &has_width, &ignored_width, &has_height, &ignored_height,
                                         &has_viewbox, &viewbox);
    if (has_viewbox) width = viewbox.width, height = viewbox.height;
  }
  // A drawing without a size cannot be placed.
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return nullptr;
  return std::shared_ptr<const Drawing>(new Drawing(std::move(handle), width, height));
}

void Drawing::render(raster::Pixmap& target, const raster::Transform& placement,
                     std::uint32_t tile_side) const {
  constexpr std::uint32_t kCairoMaxSide = 32767;
  tile_side = std::min(tile_side, kCairoMaxSide);
  // A tile side of zero would keep the loops below from ever advancing.
  if (target.width == 0 || target.height == 0 || tile_side == 0) return;
  // Cairo takes the stride as an int, so a row of more than INT_MAX bytes is left unpainted.
  if (std::uint64_t{target.width} * 4 > INT_MAX) return;
  const int stride = static_cast<int>(target.width * 4);
  const RsvgRectangle viewport{0, 0, width_, height_};
  // Held over all tiles, so renders of the same drawing run one after another, while different
  // drawings do not wait for each other.
  const std::scoped_lock lock(rendering_);
  // Until from_cairo_words runs, the target is not RGBA; a return in between would leave its
  // channels swapped.
  to_cairo_words(target);
  // The step is cut to what remains, so `top` ends exactly at the height and cannot wrap. With
  // 40000 rows and tiles of 16384 the last tile starts at 32768 and has 7232 rows.
  for (std::uint32_t top = 0; top < target.height; top += std::min(tile_side, target.height - top)) {
    const std::uint32_t rows = std::min(tile_side, target.height - top);
    for (std::uint32_t left = 0; left < target.width; left += std::min(tile_side, target.width - left)) {
      const std::uint32_t columns = std::min(tile_side, target.width - left);
      // The surface works directly on the target's memory; the stride of the full width lets a
      // tile skip the pixels beside it.
      cairo_surface_t* surface =
          cairo_image_surface_create_for_data(target.pixel(left, top), CAIRO_FORMAT_ARGB32,
                                              static_cast<int>(columns), static_cast<int>(rows), stride);
      cairo_t* cr = cairo_create(surface);
      // Cairo's order is xx, yx, xy, yy, x0, y0. Subtracting the tile's corner keeps the drawing
      // in one place across tiles.
      const cairo_matrix_t matrix{placement.sx,
                                  placement.ky,
                                  placement.kx,
                                  placement.sy,
                                  static_cast<double>(placement.tx) - left,
                                  static_cast<double>(placement.ty) - top};
      cairo_set_matrix(cr, &matrix);
      // Nothing leaves the drawing's frame: an emoji covers its own square and no more.
      cairo_rectangle(cr, 0, 0, width_, height_);
      cairo_clip(cr);
      // A matrix that cannot be inverted leaves the context in an error state: nothing is drawn.
      if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
        GError* error = nullptr;
        rsvg_handle_render_document(handle_->rsvg, cr, &viewport, &error);
        if (error != nullptr) g_error_free(error);
      }
      cairo_destroy(cr);
      // Pending drawing must reach the shared memory before the words are converted back.
      cairo_surface_flush(surface);
      cairo_surface_destroy(surface);
    }
  }
  from_cairo_words(target);
}

}  // namespace lv_annotate::emoji
