// What a decode costs follows the bytes a file holds and the picture it gives, never the lengths and
// sizes its header declares. Each decode runs in a process of its own so that its peak memory is
// measured alone; under AddressSanitizer only the time is held to a bound.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "decode_probe.hpp"
#include "lv_test/child_run.hpp"
#include "encode/size_probe.hpp"
#include "lv_engine/decode.hpp"
#include "lv_engine/png_read.hpp"
#include "test_pictures.hpp"

namespace lv_engine {
namespace {

using test::Bytes;
using test::kMiB;

// A refused file may cost the probe's own start-up and the libraries' small buffers, nothing near
// the gigabyte its header promises.
constexpr std::uint64_t kRefusedPeak = 64 * kMiB;
constexpr auto kTimeAllowed = std::chrono::seconds(60);
constexpr auto kRefusedWithin = std::chrono::seconds(10);
constexpr std::uint32_t kHugeSide = 16384;  // 16384 x 16384 is exactly the pixel limit: 1 GiB of RGBA

void put_big_endian_32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

void set_little_endian_16(Bytes& bytes, std::size_t at, std::uint32_t v) {
  bytes[at] = std::uint8_t(v);
  bytes[at + 1] = std::uint8_t(v >> 8);
}

// 45 bytes: a one-pixel PNG header followed by a chunk of `type` declaring `length` bytes and
// holding four.
Bytes png_with_long_chunk(const char* type, std::uint32_t length) {
  Bytes png = test::png_bytes(test::gradient(1, 1));
  png.resize(33);  // signature and header chunk
  put_big_endian_32(png, length);
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), {'t', 'e', 'x', 't'});
  return png;
}

// Where `gif_bytes` puts the screen size and the first frame's size: after the six-byte signature,
// and after the screen descriptor, its 256-colour table and the frame's mark and position.
constexpr std::size_t kGifScreenSize = 6;
constexpr std::size_t kGifFrameSize = 6 + 7 + 256 * 3 + 5;

Bytes gif_with_sizes(std::uint32_t screen_side, std::uint32_t frame_side) {
  Bytes gif = test::gif_bytes(test::gradient(4, 4));
  set_little_endian_16(gif, kGifScreenSize, screen_side);
  set_little_endian_16(gif, kGifScreenSize + 2, screen_side);
  set_little_endian_16(gif, kGifFrameSize, frame_side);
  set_little_endian_16(gif, kGifFrameSize + 2, frame_side);
  return gif;
}

// A little-endian TIFF of uncompressed 8-bit RGB declaring kHugeSide x kHugeSide pixels in square
// tiles of side `tile`, or in one strip when `tile` is 0, while it holds 64 bytes of pixel data. Each
// strip or tile is declared to be all it should be, or the 64 bytes held when `as_held`.
Bytes tiff_promising_more(std::uint32_t tile, bool as_held = false) {
  struct Entry {
    std::uint16_t tag;
    bool is_short;
    std::vector<std::uint32_t> values;
  };
  const std::uint32_t band = tile != 0 ? tile : kHugeSide;
  const std::uint32_t pieces = tile != 0 ? (kHugeSide / tile) * (kHugeSide / tile) : 1;
  constexpr std::uint32_t kHeld = 64;
  const std::uint32_t piece_bytes = as_held ? kHeld : (tile != 0 ? tile : kHugeSide) * band * 3;
  std::vector<Entry> entries = {{256, false, {kHugeSide}}, {257, false, {kHugeSide}}, {258, true, {8, 8, 8}},
                                {259, true, {1}},          {262, true, {2}},          {277, true, {3}},
                                {284, true, {1}}};
  const std::vector<std::uint32_t> offsets(pieces), counts(pieces, piece_bytes);
  if (tile != 0)
    entries.insert(entries.end(),
                   {{322, false, {tile}}, {323, false, {tile}}, {324, false, offsets}, {325, false, counts}});
  else
    entries.insert(entries.end(), {{273, false, offsets}, {278, false, {band}}, {279, false, counts}});
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });

  auto size_of = [](const Entry& e) { return e.values.size() * (e.is_short ? 2 : 4); };
  std::uint32_t data_offset = 8 + 2 + std::uint32_t(entries.size()) * 12 + 4;
  for (const Entry& e : entries)
    if (size_of(e) > 4) data_offset += std::uint32_t(size_of(e));
  for (Entry& e : entries)
    if (e.tag == 273 || e.tag == 324) std::fill(e.values.begin(), e.values.end(), data_offset);

  Bytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  };
  put(std::uint32_t(entries.size()), 2);
  std::uint32_t external = 8 + 2 + std::uint32_t(entries.size()) * 12 + 4;
  for (const Entry& e : entries) {
    put(e.tag, 2);
    put(e.is_short ? 3 : 4, 2);
    put(std::uint32_t(e.values.size()), 4);
    if (size_of(e) > 4) {
      put(external, 4);
      external += std::uint32_t(size_of(e));
    } else {
      for (std::uint32_t v : e.values) put(v, e.is_short ? 2 : 4);
      for (std::size_t filled = size_of(e); filled < 4; ++filled) out.push_back(0);
    }
  }
  put(0, 4);  // no further directory
  for (const Entry& e : entries)
    if (size_of(e) > 4)
      for (std::uint32_t v : e.values) put(v, e.is_short ? 2 : 4);
  out.resize(out.size() + kHeld, 0x55);
  return out;
}

lv_test::ChildRun probe(const std::string& mode, const std::string& name, const Bytes& bytes) {
  const auto path = test::write_temp(name, bytes);
  std::vector<std::string> args = {mode, path.string()};
  if (mode == "thumbnail") args.push_back("256");
  return lv_test::run_child(test::decode_probe(args), kTimeAllowed);
}

void expect_refused_cheaply(const lv_test::ChildRun& run) {
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_TRUE(run.output.starts_with("error: ")) << run.output;
  EXPECT_LT(run.elapsed, kRefusedWithin);
  if (!lv_test::under_sanitizer()) {
    EXPECT_LE(run.peak_rss_bytes, kRefusedPeak);
  }
}

// A spawned child starts out sharing the test's memory; what the test holds is not the child's cost.
TEST(DecodeCost, ThePeakMeasuredIsTheChildsOwn) {
  const std::vector<std::uint8_t> held(std::size_t{128} << 20, 1);
  const auto run = probe("decode", "small.png", test::png_bytes(test::gradient(300, 200)));
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_GT(run.peak_rss_bytes, 0u);
  if (!lv_test::under_sanitizer()) {
    EXPECT_LT(run.peak_rss_bytes, held.size() / 2);
  }
  EXPECT_EQ(held.back(), 1);
}

constexpr const char* kTextChunks[] = {"tEXt", "zTXt", "iTXt", "sPLT"};

// libpng would allocate what such a chunk declares while it reads the header, and only warn.
TEST(DecodeCost, PngChunkLongerThanTheFileIsRefusedByEveryReader) {
  for (const char* type : kTextChunks) {
    SCOPED_TRACE(type);
    const Bytes png = png_with_long_chunk(type, 0x7ffffff0);
    ASSERT_EQ(png.size(), 45u);
    const std::string refusal = "decode failed: png: unexpected end of file";

    auto decoded = decode_bytes(png, {});
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().text(), refusal);
    auto pasted = PngReader::open(png);
    ASSERT_FALSE(pasted);
    EXPECT_EQ(pasted.error().text(), refusal);
    const auto probed = test::write_temp("probed.png", png);
    auto file = lv_base::RegularFile::open(probed);
    ASSERT_TRUE(file);
    EXPECT_FALSE(encode::probe_size(*file, probed));

    const auto decode_run = probe("decode", "chunk.png", png);
    expect_refused_cheaply(decode_run);
    EXPECT_EQ(decode_run.output, "error: " + refusal + "\n");
    expect_refused_cheaply(probe("thumbnail", "chunk.png", png));
  }
}

// A chunk before the pixels that fits in the file is read past as before; the file cut anywhere
// inside it is refused like any file that ends early.
TEST(DecodeCost, PngChunksThatFitAreReadPast) {
  const Raster picture = test::gradient(3, 2);
  const Bytes png = test::png_bytes(picture);
  const std::string text("Title\0three by two", 18);
  Bytes with_text(png.begin(), png.begin() + 33);
  put_big_endian_32(with_text, std::uint32_t(text.size()));
  const std::size_t type_at = with_text.size();
  with_text.insert(with_text.end(), {'t', 'E', 'X', 't'});
  with_text.insert(with_text.end(), text.begin(), text.end());
  put_big_endian_32(with_text, std::uint32_t(crc32(0, with_text.data() + type_at, uInt(4 + text.size()))));
  const std::size_t text_end = with_text.size();
  with_text.insert(with_text.end(), png.begin() + 33, png.end());
  EXPECT_EQ(test::decoded(with_text).rgba, picture.rgba);

  for (std::size_t cut = 34; cut < text_end; ++cut) {
    SCOPED_TRACE(cut);
    auto decoded = decode_bytes(std::span(with_text).first(cut), {});
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().text(), "decode failed: png: unexpected end of file");
  }
}

// Every file below declares 1 GiB of picture and holds a few hundred bytes or a few kilobytes.
TEST(DecodeCost, FilesThatPromiseMoreThanTheyHoldCostWhatTheyHold) {
  const Bytes whole_gif_on_huge_screen = gif_with_sizes(kHugeSide, 4);
  const Bytes gif_on_huge_screen(whole_gif_on_huge_screen.begin(),
                                 whole_gif_on_huge_screen.end() - 3);  // cut inside the frame's data
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"a.png", test::with_png_size(test::png_bytes(test::gradient(4, 4)), kHugeSide, kHugeSide)},
      {"interlaced.png", test::with_png_size(test::png_bytes(test::gradient(4, 4), {.interlaced = true}),
                                             kHugeSide, kHugeSide)},
      {"strip.tif", tiff_promising_more(0)},
      {"tiles.tif", tiff_promising_more(1024)},
      {"one tile.tif", tiff_promising_more(kHugeSide, true)},
      {"frame.gif", gif_with_sizes(kHugeSide, kHugeSide)},
      {"screen.gif", gif_on_huge_screen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(c.file.size(), 4096u);
    expect_refused_cheaply(probe("decode", c.name, c.file));
  }
}

// An accepted picture costs at most a quarter more than itself, plus the probe's start-up and the
// libraries' buffers: no stage holds a second copy of the picture, at 8 or at 16 bits. The whole file
// is held while it decodes, so the pictures are ones that compress well in every layout: grey rows,
// each its own level, translucent.
Raster grey_rows(std::uint32_t side) {
  Raster r{side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4)};
  for (std::size_t i = 0; i < r.rgba.size(); i += 4) {
    const auto level = std::uint8_t(i / 4 / side);
    r.rgba[i] = r.rgba[i + 1] = r.rgba[i + 2] = level;
    r.rgba[i + 3] = 180;
  }
  return r;
}

struct Accepted {
  const char* name;
  Bytes (*encode)(const Raster&);
};

void PrintTo(const Accepted& format, std::ostream* out) { *out << format.name; }

class AcceptedPictureCost : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedPictureCost, StaysNearThePictureItself) {
  constexpr std::uint32_t kSide = 4000;
  const Accepted& format = GetParam();
  const auto run = probe("decode", format.name, format.encode(grey_rows(kSide)));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output, "4000 4000\n");
  const std::uint64_t picture = std::uint64_t{kSide} * kSide * 4;
  if (!lv_test::under_sanitizer()) {
    EXPECT_LE(run.peak_rss_bytes, picture + picture / 4 + 64 * kMiB);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AcceptedPictureCost,
    ::testing::Values(
        Accepted{"rgba.png", [](const Raster& r) { return test::png_bytes(r); }},
        Accepted{"interlaced.png", [](const Raster& r) { return test::png_bytes(r, {.interlaced = true}); }},
        Accepted{"rgba16.png", [](const Raster& r) { return test::png_bytes(r, {.bit_depth = 16}); }},
        Accepted{"rgba.tif", [](const Raster& r) { return test::tiff_bytes(r, {.deflate = true}); }},
        Accepted{"rgb.tif",
                 [](const Raster& r) { return test::tiff_bytes(r, {.samples = 3, .deflate = true}); }},
        Accepted{"rgba16.tif",
                 [](const Raster& r) { return test::tiff_bytes(r, {.bits = 16, .deflate = true}); }},
        Accepted{"tiles16.tif",
                 [](const Raster& r) {
                   return test::tiff_bytes(r, {.bits = 16, .tile_side = 256, .deflate = true});
                 }},
        Accepted{"frame.gif", [](const Raster& r) { return test::gif_bytes(r); }}),
    [](const ::testing::TestParamInfo<Accepted>& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

}  // namespace
}  // namespace lv_engine
