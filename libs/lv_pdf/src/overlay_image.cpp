#include "overlay_image.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "zlib.hpp"

namespace lv_pdf {
namespace {

struct Box {
  std::uint32_t x0, y0, x1, y1;  // x1, y1 exclusive
};

// Most rows of an overlay are wholly transparent: one pass that ORs the pixels as words, without an early
// exit, is what the vectoriser turns into a few wide instructions per row.
bool row_is_transparent(const std::uint8_t* row, std::uint32_t width) {
  std::uint32_t alphas = 0;
  for (std::uint32_t x = 0; x < width; ++x) {
    std::uint32_t pixel;
    std::memcpy(&pixel, row + std::size_t{x} * 4, 4);
    alphas |= pixel;
  }
  static_assert(std::endian::native == std::endian::little);
  // The alpha byte is the last of each pixel: the word's top byte.
  return (alphas >> 24) == 0;
}

std::optional<Box> visible_box(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height) {
  std::optional<Box> box;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = rgba + std::size_t{y} * width * 4;
    if (row_is_transparent(row, width)) continue;
    std::uint32_t first = 0;
    while (row[first * 4 + 3] == 0) ++first;
    std::uint32_t last = width - 1;
    while (row[last * 4 + 3] == 0) --last;
    if (!box) {
      box = Box{first, y, last + 1, y + 1};
    } else {
      box = Box{std::min(box->x0, first), box->y0, std::max(box->x1, last + 1), y + 1};
    }
  }
  return box;
}

}  // namespace

std::expected<std::optional<PreparedOverlay>, PdfError> prepare_overlay(const Overlay& overlay,
                                                                        std::size_t page_index) {
  if (overlay.rgba.size() / 4 < std::uint64_t{overlay.width} * overlay.height) {
    return std::unexpected(PdfError::message(fmt::format(
        "the annotation picture of page {} holds fewer pixels than its size says", page_index + 1)));
  }
  const auto box = visible_box(overlay.rgba.data(), overlay.width, overlay.height);
  if (!box) return std::nullopt;

  const std::uint32_t width = box->x1 - box->x0, height = box->y1 - box->y0;
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
  std::vector<std::uint8_t> alpha(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = &overlay.rgba[((std::size_t{box->y0} + y) * overlay.width + box->x0) * 4];
    std::uint8_t* out_rgb = &rgb[std::size_t{y} * width * 3];
    std::uint8_t* out_alpha = &alpha[std::size_t{y} * width];
    for (std::uint32_t x = 0; x < width; ++x) {
      out_rgb[3 * x] = in[4 * x];
      out_rgb[3 * x + 1] = in[4 * x + 1];
      out_rgb[3 * x + 2] = in[4 * x + 2];
      out_alpha[x] = in[4 * x + 3];
    }
  }
  auto rgb_data = zlib(rgb);
  if (!rgb_data) return std::unexpected(rgb_data.error());
  auto alpha_data = zlib(alpha);
  if (!alpha_data) return std::unexpected(alpha_data.error());
  return PreparedOverlay{box->x0, box->y0, width, height, std::move(*rgb_data), std::move(*alpha_data)};
}

Placement box_placement(const Placement& p, const PreparedOverlay& box) {
  // The box's image spans [x, x + width] of the picture's u and [y, y + height] of its rows; its unit
  // square's origin is the box's lower-left corner.
  const double x = box.x, y = box.y, width = box.width, height = box.height;
  const double across = width / p.width, up = height / p.height;
  const double u0 = x / p.width, v0 = 1 - (y + height) / p.height;
  return {
      p.a * across, p.b * across, p.c * up, p.d * up, p.e + p.a * u0 + p.c * v0, p.f + p.b * u0 + p.d * v0,
      width,        height};
}

}  // namespace lv_pdf
