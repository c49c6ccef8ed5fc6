#pragma once
// PNG files made in the tests: small pictures, files whose header claims a size their data never
// delivers, and data URLs carrying them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render_fixtures.hpp"

namespace lv_annotate::raster::testing {

// An 8-bit straight-alpha RGBA PNG whose pixel (x, y) is `colour(x, y)`.
std::vector<std::uint8_t> png_file(std::uint32_t width, std::uint32_t height,
                                   const std::function<Rgba(std::uint32_t x, std::uint32_t y)>& colour);
inline std::vector<std::uint8_t> solid_png(std::uint32_t width, std::uint32_t height, Rgba colour) {
  return png_file(width, height, [&](std::uint32_t, std::uint32_t) { return colour; });
}

// A PNG written byte by byte: `scanlines` are the rows as the format stores them, each led by its filter
// byte, for colour types and bit depths the writer above does not make.
std::vector<std::uint8_t> raw_png(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
                                  std::uint8_t colour_type, const std::vector<std::uint8_t>& scanlines);

// A PNG signature and header for an RGBA picture of this size, then the start of a pixel-data chunk
// that ends at once: a reader that trusts the header before checking the size would allocate it all.
std::vector<std::uint8_t> header_only_png(std::uint32_t width, std::uint32_t height);

// A black 1-bit greyscale PNG compressed row by row: a picture of hundreds of megapixels in a file of
// tens of kilobytes, made without ever holding its rows.
std::vector<std::uint8_t> black_bilevel_png(std::uint32_t width, std::uint32_t height);

std::string png_data_url(const std::vector<std::uint8_t>& png);

}  // namespace lv_annotate::raster::testing
