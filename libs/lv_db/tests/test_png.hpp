#pragma once
// PNG files of any colour type and depth, made in the test: the store must read back more than the
// 8-bit RGBA it writes itself.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lv_db::testing {

inline void put_be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

inline void put_chunk(std::string& out, const char* type, const std::string& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  put_be32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// `rows` holds the raw samples of each row (without the filter byte), as the colour type and depth
// lay them out.
inline std::string png_file(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour,
                            const std::vector<std::string>& rows) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_be32(header, width);
  put_be32(header, height);
  header += {static_cast<char>(depth), static_cast<char>(colour), 0, 0, 0};
  put_chunk(out, "IHDR", header);
  std::string raw;
  for (const auto& row : rows) raw += '\0' + row;
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  packed.resize(size);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", "");
  return out;
}

}  // namespace lv_db::testing
