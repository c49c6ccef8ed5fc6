/*
 * Looks for one entry in the first directory of a TIFF block through a bounds-checked reader; the
 * first failed read or check ends the search with 1.
 */
#include "codecs/exif_orientation.hpp"

#include <cstring>

namespace lv_engine::codecs {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;

struct TiffReader {
  std::span<const std::uint8_t> data;
  bool little_endian;

  bool u16(std::size_t at, std::uint16_t& out) const {
    // Subtracting after the first test cannot wrap, as `at + 2` could.
    if (at > data.size() || data.size() - at < 2) return false;
    out = little_endian ? std::uint16_t(data[at] | data[at + 1] << 8)
                        : std::uint16_t(data[at] << 8 | data[at + 1]);
    return true;
  }
  bool u32(std::size_t at, std::uint32_t& out) const {
    std::uint16_t a = 0, b = 0;
    if (!u16(at, a) || !u16(at + 2, b)) return false;
    out = little_endian ? (std::uint32_t{b} << 16 | a) : (std::uint32_t{a} << 16 | b);
    return true;
  }
};

}  // namespace

std::uint8_t exif_orientation(std::span<const std::uint8_t> exif) {
  // Offsets in the block count from the byte-order mark, so the prefix has to go first.
  if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0) exif = exif.subspan(6);
  if (exif.size() < 8) return 1;
  TiffReader r{exif, exif[0] == 'I'};
  if (!(exif[0] == 'I' && exif[1] == 'I') && !(exif[0] == 'M' && exif[1] == 'M')) return 1;
  std::uint16_t magic = 0, count = 0;
  std::uint32_t ifd = 0;
  if (!r.u16(2, magic) || magic != 42 || !r.u32(4, ifd) || !r.u16(ifd, count)) return 1;
  for (std::size_t i = 0; i < count; ++i) {
    // With `ifd` 8, entry 1 starts at 8 + 2 (the count) + 12 = 22.
    const std::size_t entry = std::size_t{ifd} + 2 + i * 12;
    std::uint16_t tag = 0, type = 0, value = 0;
    if (!r.u16(entry, tag) || !r.u16(entry + 2, type)) return 1;
    if (tag != kOrientationTag) continue;
    // The short fills the first two of four value bytes; a 32-bit read would turn a big-endian 6
    // into 0x60000.
    if (type != kTypeShort || !r.u16(entry + 8, value) || value < 1 || value > 8) return 1;
    return std::uint8_t(value);
  }
  return 1;
}

}  // namespace lv_engine::codecs
