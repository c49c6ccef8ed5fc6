#include "overlay_image.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "lv_pdf/drawn_area.hpp"
#include "zlib.hpp"

namespace lv_pdf {
namespace {

std::span<std::uint8_t> grown(std::vector<std::uint8_t>& room, std::size_t size) {
  if (room.size() < size) room.resize(size);
  return std::span(room).first(size);
}

}  // namespace

std::expected<std::optional<DrawnArea::Box>, PdfError> visible_box(const Overlay& overlay,
                                                                   std::size_t page_index) {
  if (overlay.rgba.size() / 4 < std::uint64_t{overlay.width} * overlay.height) {
    return std::unexpected(PdfError::message(fmt::format(
        "the annotation picture of page {} holds fewer pixels than its size says", page_index + 1)));
  }
  // A picture without pixels shows nothing, whatever height it claims: reading it would cost memory for
  // every row.
  if (overlay.width == 0 || overlay.height == 0) return std::nullopt;
  if (overlay.drawn && overlay.drawn->covers(overlay.rgba, overlay.width, overlay.height)) {
    return overlay.drawn->box();
  }
  DrawnArea area(overlay.rgba, overlay.width, overlay.height);
  area.read_rows(0, overlay.height);
  return area.box();
}

std::expected<CompressedPlanes, PdfError> compressed_planes(const Overlay& overlay, const DrawnArea::Box& box,
                                                            PlaneRoom& room) {
  const std::uint32_t width = box.x1 - box.x0, height = box.y1 - box.y0;
  const std::span rgb = grown(room.rgb, std::size_t{width} * height * 3);
  const std::span alpha = grown(room.alpha, std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = &overlay.rgba[((std::size_t{box.y0} + y) * overlay.width + box.x0) * 4];
    std::uint8_t* out_rgb = &rgb[std::size_t{y} * width * 3];
    std::uint8_t* out_alpha = &alpha[std::size_t{y} * width];
    static_assert(std::endian::native == std::endian::little);
    // A pixel's colour goes over as a word, whose fourth byte the next pixel then overwrites: twice as
    // fast as byte by byte. The row's last pixel goes byte by byte, so as not to write past the row.
    for (std::uint32_t x = 0; x + 1 < width; ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, in + std::size_t{x} * 4, 4);
      std::memcpy(out_rgb + std::size_t{x} * 3, &pixel, 4);
      out_alpha[x] = static_cast<std::uint8_t>(pixel >> 24);
    }
    const std::uint32_t last = width - 1;
    std::copy_n(in + std::size_t{last} * 4, 3, out_rgb + std::size_t{last} * 3);
    out_alpha[last] = in[std::size_t{last} * 4 + 3];
  }
  auto rgb_data = zlib(rgb);
  if (!rgb_data) return std::unexpected(rgb_data.error());
  auto alpha_data = zlib(alpha);
  if (!alpha_data) return std::unexpected(alpha_data.error());
  return CompressedPlanes{std::move(*rgb_data), std::move(*alpha_data)};
}

Placement box_placement(const Placement& p, const DrawnArea::Box& box) {
  // The box's image spans [x, x + width] of the picture's u and [y, y + height] of its rows; its unit
  // square's origin is the box's lower-left corner.
  const double x = box.x0, y = box.y0, width = box.x1 - box.x0, height = box.y1 - box.y0;
  const double across = width / p.width, up = height / p.height;
  const double u0 = x / p.width, v0 = 1 - (y + height) / p.height;
  return {
      p.a * across, p.b * across, p.c * up, p.d * up, p.e + p.a * u0 + p.c * v0, p.f + p.b * u0 + p.d * v0,
      width,        height};
}

}  // namespace lv_pdf
