/*
 * Reads the first 12 bytes of a file, picks a container from their signature and hands over to
 * that container's walker. The JPEG, PNG and WebP walkers step from header to header by the
 * lengths stored there and read a body only where it may be the record. All of them read through
 * one bounded helper, where the end of the file shows as a short result and not as an error. A
 * walk that runs off the end therefore finishes with no record, while a failed read is passed up
 * to the caller.
 */
#include "exif_block.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

namespace lv_meta {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Found = std::expected<Block, lv_base::IoError>;

constexpr std::uint8_t exif_header[] = {'E', 'x', 'i', 'f', 0, 0};

// Up to `count` bytes from `offset`, fewer where the file ends.
std::expected<Bytes, lv_base::IoError> read(const lv_base::RegularFile& file, std::uint64_t offset,
                                            std::uint64_t count) {
  // This test also keeps the subtraction on the next line from wrapping below zero.
  if (offset >= file.size()) return Bytes{};
  // The cap bounds the allocation: a chunk that claims 4 GB costs at most max_record_bytes.
  Bytes bytes(std::min({count, file.size() - offset, max_record_bytes}));
  auto got = file.read_at(offset, bytes);
  if (!got) return std::unexpected(std::move(got.error()));
  bytes.resize(*got);
  return bytes;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t at = 0) {
  return bytes.size() >= at + prefix.size() && std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

std::uint32_t big_endian(std::span<const std::uint8_t> b, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = value << 8 | b[at + i];
  return value;
}

std::uint32_t little_endian32(std::span<const std::uint8_t> b, std::size_t at) {
  // The top byte is widened to unsigned first, since as a promoted int a value of 0x80 or more
  // would be shifted into the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

// Some writers put the JPEG header before the structure in containers that need none.
Bytes without_exif_header(Bytes bytes) {
  // The length 6 is given because the header ends in NULs, where a plain C string would stop.
  if (starts_with(bytes, {reinterpret_cast<const char*>(exif_header), 6}))
    bytes.erase(bytes.begin(), bytes.begin() + 6);
  return bytes;
}

Found from_jpeg(const lv_base::RegularFile& file) {
  for (std::uint64_t at = 2;;) {
    auto marker = read(file, at, 4);
    if (!marker) return std::unexpected(std::move(marker.error()));
    const Bytes& m = *marker;
    if (m.size() < 2 || m[0] != 0xFF) return Block{};
    if (m[1] == 0xFF) {  // fill byte
      at += 1;
      continue;
    }
    // These two markers have to be caught before the length is read, or the walk would step into
    // picture data.
    if (m[1] == 0xDA || m[1] == 0xD9) return Block{};  // the picture data starts: no record before it
    // These markers stand alone without a length field, so only their two bytes are skipped.
    if (m[1] == 0x01 || (m[1] >= 0xD0 && m[1] <= 0xD7)) {
      at += 2;
      continue;
    }
    if (m.size() < 4) return Block{};
    const std::uint32_t length = big_endian(m, 2, 2);
    if (length < 2) return Block{};
    // Other data can use the same marker, so a segment without the Exif header is passed over and
    // the walk goes on.
    if (m[1] == 0xE1) {
      auto segment = read(file, at + 4, length - 2);
      if (!segment) return std::unexpected(std::move(segment.error()));
      if (starts_with(*segment, {reinterpret_cast<const char*>(exif_header), 6}))
        return Block{without_exif_header(std::move(*segment))};
    }
    // The stored length counts its own two bytes but not the marker: a segment at 2 with length 16
    // puts the next marker at 20.
    at += 2 + length;
  }
}

Found from_png(const lv_base::RegularFile& file) {
  for (std::uint64_t at = 8;;) {
    auto head = read(file, at, 8);
    if (!head) return std::unexpected(std::move(head.error()));
    if (head->size() < 8 || starts_with(*head, "IEND", 4)) return Block{};
    const std::uint32_t length = big_endian(*head, 0, 4);
    if (starts_with(*head, "eXIf", 4)) {
      auto chunk = read(file, at + 8, length);
      if (!chunk) return std::unexpected(std::move(chunk.error()));
      return Block{without_exif_header(std::move(*chunk))};
    }
    // Length, type and checksum take 12 bytes around the data, so a 13-byte first chunk at 8 leads
    // to 33. The sum is 64-bit so that a huge length cannot wrap and send the walk backwards.
    at += 12 + std::uint64_t{length};
  }
}

Found from_webp(const lv_base::RegularFile& file) {
  for (std::uint64_t at = 12;;) {
    auto head = read(file, at, 8);
    if (!head) return std::unexpected(std::move(head.error()));
    if (head->size() < 8) return Block{};
    const std::uint32_t length = little_endian32(*head, 4);
    if (starts_with(*head, "EXIF")) {
      auto chunk = read(file, at + 8, length);
      if (!chunk) return std::unexpected(std::move(chunk.error()));
      return Block{without_exif_header(std::move(*chunk))};
    }
    // Chunks are padded to an even size: a length of 5 advances by 8 + 5 + 1 = 14.
    at += 8 + std::uint64_t{length} + (length & 1);
  }
}

}  // namespace

std::expected<Block, lv_base::IoError> find_exif(const lv_base::RegularFile& file) {
  auto start = read(file, 0, 12);
  if (!start) return std::unexpected(std::move(start.error()));
  const Bytes& s = *start;
  if (s.size() >= 3 && s[0] == 0xFF && s[1] == 0xD8 && s[2] == 0xFF) return from_jpeg(file);
  // The big-endian signature has a NUL in the middle, hence the explicit length.
  if (starts_with(s, "II*\0") || starts_with(s, {"MM\0*", 4})) {
    auto whole = read(file, 0, max_record_bytes);
    if (!whole) return std::unexpected(std::move(whole.error()));
    return Block{std::move(*whole)};
  }
  if (starts_with(s, "\x89PNG\r\n\x1a\n")) return from_png(file);
  if (starts_with(s, "RIFF") && starts_with(s, "WEBP", 8)) return from_webp(file);
  if (starts_with(s, "ftyp", 4)) return find_heif_exif(file);
  return Block{};
}

}  // namespace lv_meta
