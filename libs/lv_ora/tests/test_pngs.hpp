#pragma once
// PNG files put together chunk by chunk, for pictures whose header says more than an encoder would
// write: a size with no pixels behind it, or a huge picture that compresses to almost nothing.

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace lv_ora::test {

inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void put_chunk(std::vector<std::uint8_t>& png, const char* type,
                      const std::vector<std::uint8_t>& data) {
  put_u32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put_u32(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(data.size() + 4))));
}

inline std::vector<std::uint8_t> png_with_header(std::uint32_t width, std::uint32_t height,
                                                 std::uint8_t bit_depth, std::uint8_t colour_type) {
  std::vector<std::uint8_t> png = {137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<std::uint8_t> header;
  put_u32(header, width);
  put_u32(header, height);
  header.insert(header.end(), {bit_depth, colour_type, 0, 0, 0});
  put_chunk(png, "IHDR", header);
  return png;
}

// A well-formed PNG header claiming `width` x `height`, with no pixel data behind it.
inline std::vector<std::uint8_t> png_header_only(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> png = png_with_header(width, height, 8, 6);
  put_chunk(png, "IDAT", {});
  put_chunk(png, "IEND", {});
  return png;
}

// A black square of `side` pixels at one bit per pixel: side² / 8 bytes of rows that deflate to a
// thousandth of that, while decoding them to RGBA takes side² × 4 bytes.
inline std::vector<std::uint8_t> black_bilevel_png(std::uint32_t side) {
  std::vector<std::uint8_t> png = png_with_header(side, side, 1, 0);
  const std::size_t row = 1 + (side + 7) / 8;  // the filter byte, then the bits
  const std::vector<std::uint8_t> rows(row * side, 0);
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  packed.resize(packed_size);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace lv_ora::test
