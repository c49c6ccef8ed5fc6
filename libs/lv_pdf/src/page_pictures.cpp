/*
 * Hashes a path text into a 64-bit key, formats folder and picture file names, and decodes
 * percent-escaped text. document_key feeds siphash13, whose SipState mixes the input eight bytes
 * at a time, and folder_name prints the key it is given as 16 hex digits. The functions share no
 * state.
 */
#include "lv_pdf/page_pictures.hpp"

#include <fmt/format.h>

#include <bit>
#include <vector>

#include "lv_base/utf8.hpp"

namespace lv_pdf::pictures {
namespace {

// The four words of SipHash. absorb runs one round per input word, the 1 in SipHash-1-3.
struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void absorb(std::uint64_t word) {
    v3 ^= word;
    round();
    v0 ^= word;
  }
};

// `count` must not exceed 8, since a shift by 64 or more is undefined; a count of zero gives 0.
std::uint64_t little_endian_word(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
  return word;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) s.absorb(little_endian_word(bytes.data() + at, 8));
  // The last word holds the 0 to 7 leftover bytes and, in its top byte, the length modulo 256, so
  // it is absorbed even when nothing is left over. Ten bytes leave two here, under a top byte of
  // 10.
  s.absorb(little_endian_word(bytes.data() + whole, bytes.size() - whole) |
           (std::uint64_t{bytes.size() & 0xff} << 56));
  s.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t document_key(std::string_view path_text) {
  std::vector<std::uint8_t> bytes(path_text.begin(), path_text.end());
  // The closing byte keeps a path apart from any other text hashed as a prefix of something longer.
  bytes.push_back(0xff);
  return siphash13(bytes);
}

std::string folder_name(std::uint32_t pid, std::uint64_t key) { return fmt::format("{}-{:016x}", pid, key); }

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A cut or malformed escape such as "%4" or "%zz" is copied as it stands; "%41" gives 4 * 16 +
    // 1 = 65, an "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  // One character can span several escapes, so the UTF-8 is read only once all bytes are joined.
  return lv_base::utf8::lossy(bytes);
}

std::string page_file_name(std::string_view stem, std::uint32_t index) {
  // Widened before the addition, so the highest index does not wrap to 0; index 0 gives "p0001".
  return fmt::format("{} p{:04}.png", stem, std::uint64_t{index} + 1);
}

}  // namespace lv_pdf::pictures
