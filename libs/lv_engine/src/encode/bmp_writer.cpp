// BMP written here: a 40-byte info header and 24-bit rows, bottom row first, each padded to four bytes.

#include <fmt/format.h>

#include <cstring>

#include "encode/writers.hpp"
#include "lv_engine/encode.hpp"

namespace lv_engine::encode {
namespace {

constexpr std::size_t kHeadersSize = 14 + 40;
constexpr std::int32_t kPixelsPerMetre = 2835;  // 72 dots per inch

void put16(std::uint8_t* at, std::uint16_t v) { at[0] = std::uint8_t(v), at[1] = std::uint8_t(v >> 8); }
void put32(std::uint8_t* at, std::uint32_t v) {
  put16(at, std::uint16_t(v));
  put16(at + 2, std::uint16_t(v >> 16));
}

}  // namespace

Written write_bmp(const Raster& picture) {
  const std::uint64_t row_bytes = (std::uint64_t{picture.width} * 3 + 3) / 4 * 4;
  const std::uint64_t file_size = kHeadersSize + row_bytes * picture.height;
  // The header's sizes are signed 32-bit and its file size unsigned 32-bit: a larger picture would be
  // written with a header that lies.
  if (picture.width > 0x7fffffffu || picture.height > 0x7fffffffu || file_size > 0xffffffffu)
    return std::unexpected(EngineError::encode(
        fmt::format("bmp: {}x{} is too large for a BMP file", picture.width, picture.height)));

  std::vector<std::uint8_t> out(file_size, 0);
  std::uint8_t* h = out.data();
  h[0] = 'B', h[1] = 'M';
  put32(h + 2, std::uint32_t(file_size));
  put32(h + 10, kHeadersSize);
  put32(h + 14, 40);
  put32(h + 18, picture.width);
  put32(h + 22, picture.height);
  put16(h + 26, 1);   // planes
  put16(h + 28, 24);  // bits per pixel
  put32(h + 34, std::uint32_t(row_bytes * picture.height));
  put32(h + 38, kPixelsPerMetre);
  put32(h + 42, kPixelsPerMetre);

  const std::size_t width = picture.width;
  for (std::size_t y = 0; y < picture.height; ++y) {
    const std::vector<std::uint8_t> rgb =
        to_rgb_over_white(std::span(picture.rgba).subspan(y * width * 4, width * 4));
    std::uint8_t* row = out.data() + kHeadersSize + (picture.height - 1 - y) * row_bytes;
    for (std::size_t x = 0; x < width; ++x)
      row[x * 3] = rgb[x * 3 + 2], row[x * 3 + 1] = rgb[x * 3 + 1], row[x * 3 + 2] = rgb[x * 3];
  }
  return out;
}

}  // namespace lv_engine::encode
