// BMP pixel layouts written in the test: bit fields of every width, run-length pictures with skipped
// pixels, and files that claim far more pixels than they hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "decode_probe.hpp"
#include "lv_test/child_run.hpp"
#include "lv_engine/decode.hpp"
#include "test_pictures.hpp"

namespace lv_engine {
namespace {

using test::Bytes;

constexpr std::uint32_t kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

Bytes little_endian(std::uint32_t value, int size) {
  Bytes out;
  for (int i = 0; i < size; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
  return out;
}

struct FieldCase {
  const char* name;
  std::uint16_t bit_count;
  std::uint32_t compression;
  std::uint32_t header_size;
  std::vector<std::uint32_t> masks;
  std::uint32_t pixel;
  std::array<std::uint8_t, 4> rgba;
  bool has_alpha;
};

// A field of n bits holding v reads as round(v * 255 / (2^n - 1)); where there is no alpha mask the
// fourth byte is padding, whatever it holds.
TEST(BmpBitFields, EveryFieldWidthSpansTheFullRange) {
  // clang-format off
  const FieldCase cases[] = {
      {"5:5:5 by default", 16, 0, 40, {}, 3u << 10 | 31u << 5 | 16, {25, 255, 132, 255}, false},
      {"5:6:5", 16, kBitfields, 40, {0xf800, 0x07e0, 0x001f}, 1u << 11 | 33u << 5 | 30,
       {8, 134, 247, 255}, false},
      {"4:4:4:4 with alpha bit fields", 16, kAlphaBitfields, 40, {0x0f00, 0x00f0, 0x000f, 0xf000}, 0x8ac3,
       {170, 204, 51, 136}, true},
      {"4:4:4:4 in a version 5 header", 16, kBitfields, 124, {0x0f00, 0x00f0, 0x000f, 0xf000}, 0x1f07,
       {255, 0, 119, 17}, true},
      {"10:10:10:2", 32, kBitfields, 56, {0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000},
       1u << 30 | 3u << 20 | 1020u << 10 | 1021, {1, 254, 255, 85}, true},
      {"11:11:10", 32, kBitfields, 40, {0xffe00000, 0x001ffc00, 0x000003ff}, 5u << 21 | 2047u << 10 | 3,
       {1, 255, 1, 255}, false},
      {"a 20-bit field", 32, kBitfields, 40, {0xfffff000, 0x00000f00, 0x000000ff}, 2057u << 12 | 0xf00 | 0x80,
       {1, 255, 128, 255}, false},
      {"8:8:8, fourth byte set, no masks", 32, 0, 40, {}, 0x7f102030, {0x10, 0x20, 0x30, 255}, false},
      {"8:8:8, fourth byte set, version 5 header naming an alpha mask", 32, 0, 124,
       {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}, 0x01102030, {0x10, 0x20, 0x30, 255}, false},
      {"8:8:8, fourth byte set, bit fields without alpha", 32, kBitfields, 124,
       {0x00ff0000, 0x0000ff00, 0x000000ff, 0}, 0x7f102030, {0x10, 0x20, 0x30, 255}, false},
      {"8:8:8:8", 32, kBitfields, 124, {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}, 0x7f102030,
       {0x10, 0x20, 0x30, 0x7f}, true},
  };
  // clang-format on
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes row = little_endian(c.pixel, c.bit_count / 8);
    row.resize(4, 0);
    auto decoded = decode_bytes(test::bmp_bytes({.bit_count = c.bit_count,
                                                 .compression = c.compression,
                                                 .header_size = c.header_size,
                                                 .masks = c.masks,
                                                 .pixels = row}),
                                {});
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->source.has_alpha, c.has_alpha);
    const auto& p = decoded->raster.rgba;
    EXPECT_EQ((std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]}), c.rgba);
  }
}

// Palette of the run-length pictures below, and the letters that name its colours in the expected
// pictures; '.' is a pixel the data never paints.
const std::vector<std::uint32_t> kPalette{0x000000, 0xff0000, 0x00ff00, 0x0000ff};

std::array<std::uint8_t, 4> colour_of(char letter) {
  switch (letter) {
    case 'k': return {0, 0, 0, 255};
    case 'r': return {255, 0, 0, 255};
    case 'g': return {0, 255, 0, 255};
    case 'b': return {0, 0, 255, 255};
  }
  return {0, 0, 0, 0};
}

struct RunLengthCase {
  const char* name;
  std::uint16_t bit_count;
  std::int32_t height;  // negative: top row stored first
  Bytes data;
  std::vector<std::string> rows;  // the expected picture, top row first
};

TEST(BmpRunLength, UnpaintedPixelsAreTransparent) {
  // clang-format off
  const RunLengthCase cases[] = {
      {"every pixel painted", 8, 3,
       {4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 1, 0, 3, 1, 0, 1},
       {"krrr", "ggbb", "rrrr"}},
      {"end of line leaves the rest of the row", 8, 3,
       {2, 1, 0, 0, 4, 2, 0, 0, 3, 3, 0, 1},
       {"bbb.", "gggg", "rr.."}},
      {"delta moves right and up", 8, 3, {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}, {"....", "...g", "r..."}},
      {"end of picture", 8, 3, {4, 1, 0, 1, 4, 2}, {"....", "....", "rrrr"}},
      {"data that ends early", 8, 3, {4, 1, 0, 0, 2}, {"....", "....", "rrrr"}},
      {"odd literal run padded to a word", 8, 3, {0, 3, 1, 2, 3, 0, 2, 2, 0, 1}, {"....", "....", "rgbg"}},
      {"literal run past the right edge is clipped", 8, 3, {0, 6, 1, 2, 3, 1, 2, 3, 0, 1},
       {"....", "....", "rgbr"}},
      {"top-down", 8, -3, {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1}, {"rrrr", "gggg", "bbbb"}},
      {"four bits, top-down, repeated and literal runs", 4, -3, {4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1},
       {"rgrg", "brg.", "...."}},
  };
  // clang-format on
  for (const RunLengthCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_bytes(test::bmp_bytes({.width = 4,
                                                 .height = c.height,
                                                 .bit_count = c.bit_count,
                                                 .compression = c.bit_count == 8 ? kRle8 : kRle4,
                                                 .palette = kPalette,
                                                 .pixels = c.data}),
                                {});
    ASSERT_TRUE(decoded) << decoded.error().text();
    const Raster& r = decoded->raster;
    ASSERT_EQ(r.width, 4u);
    ASSERT_EQ(r.height, 3u);
    bool any_unpainted = false;
    for (std::size_t y = 0; y < 3; ++y)
      for (std::size_t x = 0; x < 4; ++x) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
        const std::uint8_t* p = &r.rgba[(y * 4 + x) * 4];
        EXPECT_EQ((std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]}), colour_of(c.rows[y][x]));
        any_unpainted |= c.rows[y][x] == '.';
      }
    EXPECT_EQ(decoded->source.has_alpha, any_unpainted);
  }
}

// Up to 12 codes of every kind, now and then a stray byte that puts the rest out of step.
Bytes random_codes(std::mt19937& random, bool four) {
  Bytes data;
  auto byte = [&](unsigned below) { return std::uint8_t(random() % below); };
  for (int codes = 1 + int(random() % 12); codes > 0; --codes) {
    switch (random() % 20) {
      case 0: data.insert(data.end(), {0, 1}); break;                    // end of picture
      case 1: data.insert(data.end(), {0, 2, byte(3), byte(2)}); break;  // delta
      case 2: data.push_back(byte(256)); break;                          // stray byte
      case 3:
      case 4: data.insert(data.end(), {0, 0}); break;  // end of line
      case 5:
      case 6:
      case 7: {  // literal run
        const std::uint8_t length = 3 + byte(6);
        data.insert(data.end(), {0, length});
        for (int i = (four ? (length + 1) / 2 : length); i > 0; --i) data.push_back(byte(256));
        if (data.size() % 2 != 0) data.push_back(0);
        break;
      }
      default: data.insert(data.end(), {std::uint8_t(1 + byte(9)), byte(256)});  // repeated run
    }
  }
  return data;
}

// Whether a run-length picture reports alpha is worked out from its codes before the pixels exist;
// on any data it must agree with the pixels the decode then paints.
TEST(BmpRunLength, ReportedAlphaAgreesWithThePixelsOnAnyData) {
  std::mt19937 random(7);
  int opaque = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const bool four = round % 2 == 0;
    auto decoded = decode_bytes(test::bmp_bytes({.width = 3,
                                                 .height = round % 4 < 2 ? 2 : -2,
                                                 .bit_count = std::uint16_t(four ? 4 : 8),
                                                 .compression = four ? kRle4 : kRle8,
                                                 .palette = kPalette,
                                                 .pixels = random_codes(random, four)}),
                                {});
    ASSERT_TRUE(decoded) << decoded.error().text();
    const auto& rgba = decoded->raster.rgba;
    bool any_transparent = false;
    for (std::size_t i = 3; i < rgba.size(); i += 4) any_transparent |= rgba[i] == 0;
    EXPECT_EQ(decoded->source.has_alpha, any_transparent);
    opaque += !any_transparent;
  }
  EXPECT_GE(opaque, 10);  // the codes above cover the whole picture often enough to tell both apart
}

// A run-length picture above 4096 x 4096 pixels needs at least a byte of data per 1024 pixels;
// smaller ones are read whatever their data. The data here only ends lines (zero bytes), so every
// pixel is left transparent.
TEST(BmpRunLength, LargePicturesNeedDataInProportion) {
  struct Case {
    const char* name;
    std::int32_t width, height;
    std::size_t data_size;
    bool accepted;
  };
  const Case cases[] = {
      {"at the floor, two bytes", 4096, 4096, 2, true},
      {"above the floor, exactly enough data", 4097, 4096, 16388, true},
      {"above the floor, one byte short", 4097, 4096, 16387, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_bytes(test::bmp_bytes({.width = c.width,
                                                 .height = c.height,
                                                 .bit_count = 8,
                                                 .compression = kRle8,
                                                 .palette = kPalette,
                                                 .pixels = Bytes(c.data_size, 0)}),
                                {});
    if (!c.accepted) {
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error().text(), "decode failed: bmp: run-length data too short for the picture size");
      continue;
    }
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_TRUE(decoded->source.has_alpha);
    const auto& rgba = decoded->raster.rgba;
    ASSERT_EQ(rgba.size(), std::size_t(c.width) * c.height * 4);
    EXPECT_TRUE(std::all_of(rgba.begin(), rgba.end(), [](std::uint8_t v) { return v == 0; }));
  }
}

// A 632-byte file that claims the largest picture the pixel limit lets through: refused before a
// gigabyte of raster exists, whether its pixels are stored plainly or run-length coded.
TEST(BmpLimits, TinyFileClaimingAHugePictureCostsLittleMemory) {
  struct Case {
    const char* name;
    std::uint16_t bit_count;
    std::uint32_t compression;
    const char* output;
  };
  const Case cases[] = {
      {"run-length", 8, kRle8, "error: decode failed: bmp: run-length data too short for the picture size\n"},
      {"plain", 24, 0, "error: decode failed: bmp: truncated pixel data\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data(570, 1);  // as run-length data: runs of one pixel
    const Bytes file = test::bmp_bytes({.width = 16384,
                                        .height = 16384,
                                        .bit_count = c.bit_count,
                                        .compression = c.compression,
                                        .palette = {0xff0000, 0x00ff00},
                                        .pixels = data});
    ASSERT_EQ(file.size(), 632u);
    const auto path = test::write_temp(std::string(c.name) + "-huge.bmp", file);
    const lv_test::ChildRun run =
        lv_test::run_child(test::decode_probe({"decode", path.string()}), std::chrono::seconds(60));
    ASSERT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, c.output);
    if (!lv_test::under_sanitizer()) {
      EXPECT_LT(run.peak_rss_bytes, 128u << 20);
    }
  }
}

}  // namespace
}  // namespace lv_engine
