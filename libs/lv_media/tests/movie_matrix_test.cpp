/*
 * Builds small MP4 and QuickTime files in memory and checks how turn_movie rewrites the display
 * matrix in their video track headers, with separate tests for the arithmetic in mp4_matrix and
 * the box listing in boxes. The helpers nest: be32 and text make fields, box puts a length and
 * type before a payload, and tkhd and trak build a track from those. The fixture writes the bytes
 * to a scratch folder, turn_movie reads one file and writes another, and the output is compared at
 * offsets found by searching the input for the track header.
 */
#include "lv_media/movie_matrix.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "lv_test/scratch_dir.hpp"
#include "media_test_support.hpp"

namespace lv_media {
namespace {

using lv_media_test::Bytes;
using lv_media_test::operator+;
using lv_media_test::text;
Bytes be32(std::uint32_t v) { return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)}; }
Bytes be64(std::uint64_t v) { return be32(std::uint32_t(v >> 32)) + be32(std::uint32_t(v)); }

// The length counts its own 8-byte header: a payload of 4 bytes gives 12.
Bytes box(std::string_view type, const Bytes& payload) { return be32(std::uint32_t(8 + payload.size())) + text(type) + payload; }
// A 32-bit length of 1 says that the real one follows the type as 64 bits. The header is then 16
// bytes, so a payload of 2 gives 18.
Bytes large_box(std::string_view type, const Bytes& payload) {
  return be32(1) + text(type) + be64(16 + payload.size()) + payload;
}

// Three rows of three numbers. The first two of a row are 16.16, where 0x10000 is 1; the last is
// 2.30, where 0x40000000 is 1.
const Bytes kIdentity = be32(0x10000) + be32(0) + be32(0) + be32(0) + be32(0x10000) + be32(0) + be32(0) + be32(0) +
                        be32(0x40000000);

// A track header of `version` (times of 32 or 64 bits) with `matrix` and the size in 16.16.
Bytes tkhd(std::uint8_t version, std::uint32_t width, std::uint32_t height, const Bytes& matrix = kIdentity) {
  // Version 1 stores two times and the duration in 8 bytes each instead of 4, which adds 12. With
  // the 4 bytes of version and flags, the matrix starts 40 or 52 bytes into the payload.
  Bytes payload = Bytes{version, 0, 0, 7} + Bytes(version == 1 ? 48 : 36, 0x11);
  return box("tkhd", payload + matrix + be32(width << 16) + be32(height << 16));
}

// The handler type, 8 bytes into the hdlr payload, is what marks a track as "vide" or "soun".
Bytes trak(std::string_view handler, const Bytes& header) {
  const Bytes hdlr = box("hdlr", Bytes(8, 0) + text(handler) + Bytes(12, 0));
  return box("trak", header + box("mdia", box("mdhd", Bytes(24, 0)) + hdlr));
}

const Bytes kFtyp = box("ftyp", text("isom") + be32(512) + text("isomiso2"));

// An absent needle gives haystack.size(), so callers look for headers they put in themselves.
std::size_t find(const Bytes& haystack, const Bytes& needle) {
  return std::size_t(std::ranges::search(haystack, needle).begin() - haystack.begin());
}

class MovieMatrix : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const Bytes& bytes) const {
    lv_media_test::write_bytes(at(name), bytes);
    return at(name);
  }
  Bytes read(const std::string& name) const { return lv_media_test::read_bytes(at(name)); }
  std::filesystem::path at(const std::string& name) const { return scratch_.path() / name; }
  lv_test::ScratchDir scratch_;
};

TEST_F(MovieMatrix, A1080pTrackTurnedByNinetyGetsTheKnownBytes) {
  const Bytes header = tkhd(0, 1920, 1080);
  const Bytes movie = kFtyp + box("mdat", Bytes(100, 0xAB)) + box("moov", box("mvhd", Bytes(100, 0)) + trak("vide", header));
  write("in.mp4", movie);
  ASSERT_TRUE(turn_movie(at("in.mp4"), at("out.mp4"), {90, false}));
  const Bytes out = read("out.mp4");
  ASSERT_EQ(out.size(), movie.size());
  // 8 bytes of box header, then the 40 that precede the matrix in version 0.
  const std::size_t matrix = find(movie, header) + 8 + 40;
  // 0xFFFF0000 is -1 and 0x04380000 is 1080, both in 16.16. A point (x, y) goes to (1080 - y, x),
  // so the lower left corner (0, 1080) lands on the origin.
  const Bytes expected = be32(0x00000000) + be32(0x00010000) + be32(0) + be32(0xFFFF0000) + be32(0x00000000) + be32(0) +
                         be32(0x04380000) + be32(0x00000000) + be32(0x40000000);
  EXPECT_EQ(Bytes(out.begin() + std::ptrdiff_t(matrix), out.begin() + std::ptrdiff_t(matrix + 36)), expected);
  // Every other byte is as it was.
  Bytes unchanged = out;
  // With the old 36 bytes put back, the output must equal the input, so a change anywhere else
  // would show.
  std::copy_n(movie.begin() + std::ptrdiff_t(matrix), 36, unchanged.begin() + std::ptrdiff_t(matrix));
  EXPECT_EQ(unchanged, movie);
  EXPECT_EQ(lv_media_test::names_in(scratch_.path()), (std::vector<std::string>{"in.mp4", "out.mp4"}));
}

// The transform applies on top of the matrix the track already has, and the mirror comes before
// the turn. For "mirror then 90", x becomes 1920 - x, then the turn sends (x, y) to (1080 - y, x);
// together that is (1080 - y, 1920 - x), the expected row.
TEST(Mp4Matrix, TurnsMirrorsAndMovesBackToTheOrigin) {
  const struct {
    const char* name;
    double a, b, c, d;
    MediaTransform transform;
    DisplayMatrix expected;
  } cases[] = {
      {"90", 1, 0, 0, 1, {90, false}, {0, 1, -1, 0, 1080, 0}},
      {"180", 1, 0, 0, 1, {180, false}, {-1, 0, 0, -1, 1920, 1080}},
      {"270", 1, 0, 0, 1, {270, false}, {0, -1, 1, 0, 0, 1920}},
      {"mirror", 1, 0, 0, 1, {0, true}, {-1, 0, 0, 1, 1920, 0}},
      {"mirror then 90", 1, 0, 0, 1, {90, true}, {0, -1, -1, 0, 1080, 1920}},
      {"90 again", 0, 1, -1, 0, {90, false}, {-1, 0, 0, -1, 1920, 1080}},
      {"nothing", 1, 0, 0, 1, {0, false}, {1, 0, 0, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    const DisplayMatrix m = mp4_matrix(c.a, c.b, c.c, c.d, 1920, 1080, c.transform);
    EXPECT_EQ((std::array{m.a, m.b, m.c, m.d, m.x, m.y}),
              (std::array{c.expected.a, c.expected.b, c.expected.c, c.expected.d, c.expected.x, c.expected.y}))
        << c.name;
  }
}

TEST_F(MovieMatrix, FindsTheMovieBoxAfterA64BitMediaBoxAndInsideA64BitMovieBox) {
  const Bytes header = tkhd(1, 640, 480);
  const Bytes movie = kFtyp + large_box("mdat", Bytes(5000, 0xCD)) + large_box("moov", trak("vide", header));
  write("in.mov", movie);
  ASSERT_TRUE(turn_movie(at("in.mov"), at("out.mov"), {180, false}));
  const Bytes out = read("out.mov");
  const std::size_t matrix = find(movie, header) + 8 + 52;  // a version 1 header: after 64-bit times
  EXPECT_EQ(Bytes(out.begin() + std::ptrdiff_t(matrix), out.begin() + std::ptrdiff_t(matrix + 8)),
            be32(0xFFFF0000) + be32(0));
  // The last row starts 24 bytes into the matrix; a half turn moves the picture back by its full
  // width and height.
  EXPECT_EQ(Bytes(out.begin() + std::ptrdiff_t(matrix + 24), out.begin() + std::ptrdiff_t(matrix + 32)),
            be32(640u << 16) + be32(480u << 16));
  EXPECT_EQ(out.size(), movie.size());
}

TEST_F(MovieMatrix, TurnsEveryVideoTrackAndOnlyThose) {
  // The two video headers differ in size, so the search for each finds its own track.
  const Bytes first = tkhd(0, 64, 48), sound = tkhd(0, 0, 0), second = tkhd(0, 32, 16);
  const Bytes movie = kFtyp + box("moov", trak("vide", first) + trak("soun", sound) + trak("vide", second)) +
                      box("mdat", Bytes(10, 1));
  write("in.mp4", movie);
  ASSERT_TRUE(turn_movie(at("in.mp4"), at("out.mp4"), {270, false}));
  const Bytes out = read("out.mp4");
  for (const Bytes* track : {&first, &second}) {
    const std::size_t matrix = find(movie, *track) + 8 + 40;
    // A turn by 270 starts the matrix with 0 and -1, whatever the size of the track.
    EXPECT_EQ(Bytes(out.begin() + std::ptrdiff_t(matrix), out.begin() + std::ptrdiff_t(matrix + 4)), be32(0));
    EXPECT_EQ(Bytes(out.begin() + std::ptrdiff_t(matrix + 4), out.begin() + std::ptrdiff_t(matrix + 8)), be32(0xFFFF0000));
  }
  const std::size_t sound_at = find(movie, sound);
  EXPECT_TRUE(std::equal(sound.begin(), sound.end(), out.begin() + std::ptrdiff_t(sound_at)));
}

// "size4" claims less than its own 8-byte header, and the mdat of "huge-skip" claims to run far
// past the end of the file, which puts the moov behind it out of reach. The 60 bytes of
// "short-tkhd" end before the matrix would, at 40 + 36 = 76. "large" claims 300 MiB and is refused
// for that size.
TEST_F(MovieMatrix, FilesWithoutAMovieOrAVideoTrackFailAndLeaveNothing) {
  const struct {
    const char* name;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"seven.mp4", Bytes(7, 0), "decode failed: no movie header (moov) found"},
      {"size4.mp4", be32(4) + text("free") + Bytes(20, 0), "decode failed: no movie header (moov) found"},
      {"nomoov.mp4", kFtyp + box("mdat", Bytes(30, 0)), "decode failed: no movie header (moov) found"},
      {"huge-skip.mp4", kFtyp + be32(0xFFFFFFF0) + text("mdat") + box("moov", trak("vide", tkhd(0, 2, 2))),
       "decode failed: no movie header (moov) found"},
      {"sound.mp4", kFtyp + box("moov", trak("soun", tkhd(0, 0, 0))), "decode failed: no video track found"},
      {"short-tkhd.mp4", kFtyp + box("moov", trak("vide", box("tkhd", Bytes(60, 0)))),
       "decode failed: no video track found"},
      {"large.mp4", kFtyp + be32(300u << 20) + text("moov") + Bytes(8, 0), "unsupported format: movie header too large"},
  };
  // All cases share this output, which must survive each failure with its old content.
  write("out.mp4", text("old"));
  for (const auto& c : cases) {
    write(c.name, c.bytes);
    const auto turned = turn_movie(at(c.name), at("out.mp4"), {90, false});
    ASSERT_FALSE(turned) << c.name;
    EXPECT_EQ(turned.error().text(), c.error) << c.name;
    EXPECT_EQ(read("out.mp4"), text("old"));
    EXPECT_FALSE(std::filesystem::exists(at(".out.mp4.lv-tmp.mp4")));
  }
}

TEST(Boxes, ListsUpToTheFirstMalformedBox) {
  // The third box claims 3 bytes, less than a header, so the list ends there but keeps the two
  // before it.
  const Bytes buffer = box("aaaa", Bytes(4, 0)) + large_box("bbbb", Bytes(2, 0)) + be32(3) + text("cccc") + Bytes(8, 0);
  const std::vector<BoxEntry> found = boxes(buffer, 0, buffer.size());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].payload_offset, 8u);
  EXPECT_EQ(found[0].payload_length, 4u);
  // The first box takes 8 + 4 = 12 bytes, then comes the 16-byte header of the second.
  EXPECT_EQ(found[1].payload_offset, 12u + 16u);
  EXPECT_EQ(found[1].payload_length, 2u);
  EXPECT_EQ(std::string(found[1].type.data(), 4), "bbbb");

  // A length of 0 means that the box runs to the end, here 10 bytes past its header.
  const Bytes to_end = box("aaaa", {}) + be32(0) + text("rest") + Bytes(10, 0);
  const std::vector<BoxEntry> last = boxes(to_end, 0, to_end.size());
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[1].payload_length, 10u);
  EXPECT_TRUE(boxes(to_end, 0, 7).empty());
  EXPECT_EQ(boxes(box("aaaa", Bytes(8, 0)), 0, 12).size(), 0u);  // would end past `end`
}

TEST_F(MovieMatrix, ARealMovieTurnedShowsRotatedAndStillPlays) {
  lv_media_test::make_clip(at("in.mp4"), {.seconds = 1, .sound = true});
  ASSERT_TRUE(turn_movie(at("in.mp4"), at("turned.mp4"), {90, false}));
  EXPECT_EQ(std::filesystem::file_size(at("turned.mp4")), std::filesystem::file_size(at("in.mp4")));
  const nlohmann::json video = lv_media_test::video_stream(at("turned.mp4"));
  ASSERT_TRUE(video.contains("side_data_list")) << video.dump();
  // ffprobe counts rotation counter-clockwise, so a clockwise quarter turn reads -90.
  EXPECT_EQ(video["side_data_list"][0]["rotation"], -90);
  // Only the matrix changes; the stored pictures keep their width of 64.
  EXPECT_EQ(video["width"], 64);
  EXPECT_TRUE(lv_media_test::gstreamer_plays(at("turned.mp4")));
}

}  // namespace
}  // namespace lv_media
