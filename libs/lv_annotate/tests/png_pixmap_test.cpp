/*
 * Feeds decode_png one-pixel files, headers without pixel data and an empty input, then checks the
 * premultiplied bytes or the failure that comes back. The size check is a callback given the
 * header's width and height, and its answer decides whether decoding goes on.
 */
#include "raster/png_pixmap.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "png_fixtures.hpp"

namespace lv_annotate::raster {
namespace {

using namespace testing;

const PngSizeCheck kAnySize = [](std::uint32_t, std::uint32_t) { return true; };

TEST(DecodePng, EveryColourTypeBecomesPremultipliedEightBitRgba) {
  struct Case {
    const char* name;
    std::uint8_t bit_depth, colour_type;
    std::vector<std::uint8_t> scanline;  // one pixel, after its filter byte 0
    std::vector<std::uint8_t> expected;
  };
  // Worked values: a 16-bit 0x8080 is 32896 / 257 = 128, and grey 200 at alpha 128 becomes 200 *
  // 128 / 255 = 100. A 1-bit pixel sits in the top bit of its byte, hence 0x80 for white.
  const Case cases[] = {
      // 16-bit samples are scaled, not taken for linear light and brightened.
      {"16-bit RGBA", 16, 6, {0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0xff, 0xff}, {128, 64, 32, 255}},
      {"16-bit RGBA, half transparent", 16, 6, {0xff, 0xff, 0, 0, 0, 0, 0x80, 0x80}, {128, 0, 0, 128}},
      {"8-bit grey", 8, 0, {77}, {77, 77, 77, 255}},
      {"8-bit grey and alpha", 8, 4, {200, 128}, {100, 100, 100, 128}},
      {"1-bit grey", 1, 0, {0x80}, {255, 255, 255, 255}},
      {"8-bit RGB", 8, 2, {1, 2, 3}, {1, 2, 3, 255}},
      {"8-bit RGBA, transparent", 8, 6, {90, 80, 70, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> scanlines(1 + c.scanline.size(), 0);
    std::ranges::copy(c.scanline, scanlines.begin() + 1);
    const auto decoded = decode_png(raw_png(1, 1, c.bit_depth, c.colour_type, scanlines), kAnySize);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->data, c.expected);
  }
}

TEST(DecodePng, TheSizeCheckSeesTheHeaderBeforeAnyPixelIsRead) {
  // Starting from zero, these can only hold the header's size if the callback really ran.
  std::uint32_t seen_width = 0, seen_height = 0;
  const auto refused = decode_png(header_only_png(70000, 50000), [&](std::uint32_t w, std::uint32_t h) {
    seen_width = w, seen_height = h;
    return false;
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, PngFailure::Kind::size_refused);
  EXPECT_EQ(seen_width, 70000u);
  EXPECT_EQ(seen_height, 50000u);

  // The same kind of file with its size accepted: now the missing pixel data is what fails.
  const auto cut_short = decode_png(header_only_png(3, 3), kAnySize);
  ASSERT_FALSE(cut_short);
  EXPECT_EQ(cut_short.error().kind, PngFailure::Kind::unreadable);
  EXPECT_EQ(cut_short.error().message, "decode failed: png: unexpected end of file");

  const auto nothing = decode_png({}, kAnySize);
  ASSERT_FALSE(nothing);
  EXPECT_FALSE(nothing.error().message.empty());
}

}  // namespace
}  // namespace lv_annotate::raster
