#pragma once
// The byte layout that the APNG reader and writer share: big-endian fields and PNG chunks.

#include <zlib.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lv_media::png_chunks {

using Bytes = std::vector<std::uint8_t>;
inline constexpr std::uint8_t kSignature[] = {137, 'P', 'N', 'G', 13, 10, 26, 10};

inline std::uint32_t read_32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
inline std::uint16_t read_16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }

inline void put_32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}
inline void put_16(Bytes& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v >> 8));
  out.push_back(std::uint8_t(v));
}

// Appends a chunk whose data is `head` followed by `data`, with its length and CRC.
inline void put_chunk(Bytes& out, std::string_view type, std::span<const std::uint8_t> head,
                      std::span<const std::uint8_t> data = {}) {
  put_32(out, std::uint32_t(head.size() + data.size()));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), head.begin(), head.end());
  uLong crc = crc32(0, out.data() + type_at, uInt(out.size() - type_at));
  // zlib answers 0 for a null buffer, whatever the CRC so far.
  if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  put_32(out, std::uint32_t(crc));
}

}  // namespace lv_media::png_chunks
