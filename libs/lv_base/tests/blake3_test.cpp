/*
 * Compares digests of byte buffers and of text with fixed hex strings. The byte inputs are
 * generated from their length alone, and the digests are turned into lowercase hex for the
 * comparison.
 */
#include "lv_base/blake3.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lv_base {
namespace {

std::string hex(const Blake3Digest& digest) {
  constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : digest) {
    // High half first, so the byte 0xaf becomes "af".
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

TEST(Blake3, MatchesThePublishedVectors) {
  // The official test vectors hash the bytes 0, 1, ..., 250, 0, 1, ... of each length. The lengths
  // straddle the block (64) and chunk (1024) edges and build trees of two, three and five chunks.
  const std::pair<std::size_t, std::string_view> vectors[] = {
      {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
      {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
      {64, "4eed7141ea4a5cd4b788606bd23f46e212af9cacebacdc7d1f4c6dc7f2511b98"},
      {1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
      {1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
      {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
      {2048, "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a"},
      {2049, "5f4d72f40d7a5f82b15ca2b2e44b1de3c2ef86c426c95c1af0b6879522563030"},
      {3073, "7124b49501012f81cc7f11ca069ec9226cecb8a2c850cfe644e327d22d3e1cd3"},
      {5000, "ee78d92070de3df1c57c37002abf0a6b1a6589acdeef4d8ffac7cf3d9e8f2836"},
      {31744, "62b6960e1a44bcc1eb1a611a8d6235b6b4b78f32e7abc4fb4c6cdcce94895c47"},
  };
  // The longest input, 31744 bytes, is 31 full chunks, a number that does not split into equal
  // halves.
  for (const auto& [length, expected] : vectors) {
    SCOPED_TRACE(length);
    std::vector<std::uint8_t> input(length);
    // The period of 251 does not divide the chunk size: byte 1024 is 1024 % 251 = 20, not 0, so
    // the second chunk differs from the first and mixing them up changes the digest.
    for (std::size_t i = 0; i < length; ++i) input[i] = static_cast<std::uint8_t>(i % 251);
    EXPECT_EQ(hex(blake3(input)), expected);
  }
}

// The empty text has to match the digest for length 0 above. A counted terminator would make it a
// single zero byte, which is exactly the input for length 1 and has another digest.
TEST(Blake3, HexOfTextHashesItsBytesWithoutATerminator) {
  EXPECT_EQ(blake3_hex(""), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  EXPECT_EQ(blake3_hex("/p/a.png|512|42|256|1"),
            "5cccc6b68140cb46d4a14980b1050e58705e954f1d88a3dc6c94b070b8a23800");
}

}  // namespace
}  // namespace lv_base
