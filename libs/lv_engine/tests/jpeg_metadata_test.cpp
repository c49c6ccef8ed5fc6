// The EXIF block and ICC profile a JPEG header gives, from segments spliced in after its start marker.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/codec.hpp"
#include "test_pictures.hpp"

namespace lv_engine {
namespace {

using test::Bytes;

// Builds JPEG files in memory from one plain encoded picture and a list of hand-made segments per
// case, opens each and compares the header's fields with the case's expectations. icc_chunk and
// exif_block make well-formed bodies, raw Bytes stand in for foreign or truncated ones, and
// with_segments writes them in list order. The pixels are never decoded.
constexpr std::uint8_t kApp1 = 0xe1;
constexpr std::uint8_t kApp2 = 0xe2;

struct Segment {
  std::uint8_t marker;
  Bytes body;
};

Bytes icc_chunk(std::uint8_t number, std::uint8_t count, const std::string& data) {
  // The explicit length 12 takes in the literal's terminating zero, which belongs to the ICC
  // identifier; without it the number and count would sit one byte early.
  const std::string head = std::string("ICC_PROFILE", 12) + char(number) + char(count);
  const std::string body = head + data;
  return Bytes(body.begin(), body.end());
}

Bytes exif_block(std::uint16_t orientation) {
  Bytes body{'E', 'x', 'i', 'f', 0, 0};
  const Bytes tiff = test::exif_with_orientation(orientation);
  body.insert(body.end(), tiff.begin(), tiff.end());
  return body;
}

Bytes with_segments(const Bytes& plain, const std::vector<Segment>& segments) {
  // The first two bytes are the start marker, so `plain` must hold at least those.
  Bytes file(plain.begin(), plain.begin() + 2);
  for (const Segment& s : segments) {
    // The length field counts its own two bytes but not the marker: an empty body gives 2, one of
    // 100 bytes gives 102. It is stored high byte first in 16 bits, so a body may not exceed 65533
    // bytes.
    const std::size_t length = s.body.size() + 2;
    file.insert(file.end(), {0xff, s.marker, std::uint8_t(length >> 8), std::uint8_t(length)});
    file.insert(file.end(), s.body.begin(), s.body.end());
  }
  file.insert(file.end(), plain.begin() + 2, plain.end());
  return file;
}

TEST(JpegMetadata, KeepsTheFirstExifBlockAndAProfileOnlyWhenItsChunksAgree) {
  struct Case {
    const char* name;
    std::vector<Segment> segments;
    // Cases without an EXIF block expect 1, the upright orientation.
    std::uint8_t orientation;
    std::string profile;  // empty: none
  };
  const Case cases[] = {
      {"chunks out of order",
       {{kApp2, icc_chunk(2, 3, "bb")}, {kApp2, icc_chunk(1, 3, "aaa")}, {kApp2, icc_chunk(3, 3, "c")}},
       1,
       "aaabbc"},
      {"a chunk twice",
       {{kApp2, icc_chunk(1, 2, "a")}, {kApp2, icc_chunk(2, 2, "b")}, {kApp2, icc_chunk(2, 2, "b")}},
       1,
       ""},
      {"counts that differ", {{kApp2, icc_chunk(1, 2, "a")}, {kApp2, icc_chunk(2, 3, "b")}}, 1, ""},
      {"a chunk missing", {{kApp2, icc_chunk(1, 3, "a")}, {kApp2, icc_chunk(3, 3, "c")}}, 1, ""},
      {"chunk number 0", {{kApp2, icc_chunk(0, 1, "a")}}, 1, ""},
      {"other APP2 segments between chunks",
       {{kApp2, icc_chunk(1, 2, "a")}, {kApp2, Bytes(100, 'x')}, {kApp2, {}}, {kApp2, icc_chunk(2, 2, "b")}},
       1,
       "ab"},
      {"EXIF after other APP1 segments, then a second one",
       {{kApp1, Bytes{'h', 't', 't', 'p'}}, {kApp1, {}}, {kApp1, exif_block(6)}, {kApp1, exif_block(3)}},
       6,
       ""},
      {"EXIF tag cut short", {{kApp1, Bytes{'E', 'x', 'i'}}, {kApp1, exif_block(8)}}, 8, ""},
  };
  const Bytes plain = test::jpeg_bytes(test::gradient(16, 8));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = with_segments(plain, c.segments);
    auto decoder = codecs::open_jpeg(file);
    ASSERT_TRUE(decoder) << decoder.error().text();
    const codecs::CodecHeader& header = (*decoder)->header();
    EXPECT_EQ(header.width, 16u);
    EXPECT_EQ(header.exif_orientation, c.orientation);
    EXPECT_EQ(header.has_icc_profile, !c.profile.empty());
    // Checked apart from the flag, so a rejected profile may not leave some chunks' bytes behind.
    EXPECT_EQ(std::string(header.icc_profile.begin(), header.icc_profile.end()), c.profile);
  }
}

}  // namespace
}  // namespace lv_engine
