/*
 * Checks the indexed PNG export: whole files from encode, encode_sample and write_png_palette, the
 * error diffusion by itself, and the rule for how sparsely the quantiser samples a picture. Files
 * are judged by walking their chunks for the palette's layout and by decoding them and comparing
 * pixels. Up to 256 colours the round trip must be exact wherever a pixel is visible; above that
 * only a mean error is bounded. The tests share no state.
 */
#include "encode/png_palette.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "encode/error_diffusion.hpp"
#include "encode/writers.hpp"
#include "lv_engine/decode.hpp"
#include "lv_engine/encode.hpp"
#include "test_pictures.hpp"

namespace lv_engine::encode {
namespace {

using test::Bytes;

// What the file says about its palette, read from its chunks.
struct PaletteFacts {
  int bit_depth = 0;
  int color_type = 0;
  std::size_t entries = 0;
  // One alpha per entry from the first on; PNG takes entries beyond the end of the list as opaque,
  // so it may be shorter than the palette.
  std::vector<std::uint8_t> transparency;
  bool has_trns = false;
  std::vector<std::uint8_t> first_entry;
};

// Walks the chunks from just after the 8-byte signature. Each has a 4-byte big-endian length, a
// 4-byte type, its data and a 4-byte checksum, so the next starts 12 + length further on: IHDR,
// with 13 data bytes, is at 8 and the chunk after it at 33. The file must be complete.
PaletteFacts facts_of(const Bytes& png) {
  PaletteFacts f;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length =
        std::uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
    const std::uint8_t* data = &png[at + 8];
    if (type == "IHDR") f.bit_depth = data[8], f.color_type = data[9];
    if (type == "PLTE") f.entries = length / 3, f.first_entry.assign(data, data + 3);
    if (type == "tRNS") f.has_trns = true, f.transparency.assign(data, data + length);
    at += 12 + length;
  }
  return f;
}

// Pixel i takes colors[i % n] in reading order, so the list must not be empty, and all n colours
// occur only if the picture has at least n pixels.
Raster with_colors(std::uint32_t width, std::uint32_t height,
                   const std::vector<std::array<std::uint8_t, 4>>& colors) {
  Raster r{width, height, {}};
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i)
    r.rgba.insert(r.rgba.end(), colors[i % colors.size()].begin(), colors[i % colors.size()].end());
  return r;
}

// The second byte is i itself, which keeps the colours distinct up to n = 256. The first one
// wraps: i = 7 gives 259, stored as 3, so {3, 7, 248, 255}.
std::vector<std::array<std::uint8_t, 4>> opaque_colors(std::size_t n) {
  std::vector<std::array<std::uint8_t, 4>> out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back({std::uint8_t(i * 37), std::uint8_t(i), std::uint8_t(255 - i), 255});
  return out;
}

TEST(PngPalette, ExactPalettesAtTheSmallestDepth) {
  struct Case {
    std::size_t colors;
    int depth;
  };
  // The counts sit on both sides of each limit: 2, 4 and 16 colours still fit 1, 2 and 4 bits, and
  // one more moves to the next depth. The 899 pixels of 29 x 31 are enough to show all 256
  // colours.
  const Case cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {200, 8}, {256, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colors);
    const Raster source = with_colors(29, 31, opaque_colors(c.colors));  // odd width: rows end mid-byte
    auto png = encode(source, {ExportKind::PngPalette});
    ASSERT_TRUE(png) << png.error().text();
    const PaletteFacts f = facts_of(*png);
    EXPECT_EQ(f.color_type, 3);
    EXPECT_EQ(f.bit_depth, c.depth);
    EXPECT_EQ(f.entries, c.colors);
    EXPECT_FALSE(f.has_trns);
    // The first colour met is the first entry.
    EXPECT_EQ(f.first_entry, std::vector<std::uint8_t>(source.rgba.begin(), source.rgba.begin() + 3));
    EXPECT_TRUE(test::decoded(*png).rgba == source.rgba);
  }
}

TEST(PngPalette, TransparentPixelsShareOneEntry) {
  const Raster source = with_colors(10, 10, {{255, 0, 0, 255}, {1, 2, 3, 0}, {0, 0, 255, 255}, {9, 9, 9, 0}});
  auto png = encode(source, {ExportKind::PngPalette});
  ASSERT_TRUE(png);
  const PaletteFacts f = facts_of(*png);
  EXPECT_EQ(f.entries, 3u);
  EXPECT_EQ(f.bit_depth, 2);
  // A single alpha byte means that the clear entry is stored first and the two opaque ones need
  // none.
  EXPECT_EQ(f.transparency, std::vector<std::uint8_t>{0});
  const Raster back = test::decoded(*png);
  // For clear pixels only alpha is compared, since {1, 2, 3} and {9, 9, 9} cannot both survive in
  // one shared entry.
  for (std::size_t i = 0; i < back.rgba.size(); i += 4)
    if (source.rgba[i + 3] == 0) {
      EXPECT_EQ(back.rgba[i + 3], 0);
    } else {
      EXPECT_EQ(std::memcmp(&back.rgba[i], &source.rgba[i], 4), 0);
    }
}

TEST(PngPalette, TranslucentEntryComesFirst) {
  // Blue is met third but must become entry 0: with the translucent entry in front, tRNS can end
  // after one byte instead of also listing the opaque entries before it.
  const Raster source =
      with_colors(8, 8, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}, {9, 9, 9, 255}});
  auto png = encode(source, {ExportKind::PngPalette});
  ASSERT_TRUE(png);
  const PaletteFacts f = facts_of(*png);
  EXPECT_EQ(f.transparency, std::vector<std::uint8_t>{128});
  EXPECT_EQ(f.first_entry, (std::vector<std::uint8_t>{0, 0, 255}));
  EXPECT_TRUE(test::decoded(*png).rgba == source.rgba);
}

TEST(PngPalette, MoreThan256ColoursAreQuantisedTo256) {
  // A photograph-like picture: smooth gradients in all four channels, thousands of colours.
  Raster source = test::gradient(300, 200);
  for (std::size_t i = 0; i < source.rgba.size(); i += 4) source.rgba[i + 3] = i / 4 % 300 < 20 ? 0 : 255;
  auto png = encode(source, {ExportKind::PngPalette});
  ASSERT_TRUE(png) << png.error().text();
  const PaletteFacts f = facts_of(*png);
  EXPECT_EQ(f.entries, 256u);
  EXPECT_EQ(f.bit_depth, 8);
  const Raster back = test::decoded(*png);
  ASSERT_EQ(back.rgba.size(), source.rgba.size());
  // Dithered, so each pixel is off a little, but the picture as a whole stays close and the fully
  // transparent strip stays fully transparent.
  double total_error = 0;
  for (std::size_t i = 0; i < back.rgba.size(); i += 4) {
    if (source.rgba[i + 3] == 0) {
      EXPECT_EQ(back.rgba[i + 3], 0);
      continue;
    }
    for (int c = 0; c < 3; ++c) total_error += std::abs(int(back.rgba[i + c]) - source.rgba[i + c]);
  }
  // The divisor also counts the clear strip, which adds no error: the sum must stay below 6 *
  // 180000, which is about 6.4 per channel over the 56000 opaque pixels.
  EXPECT_LT(total_error / (source.pixel_count() * 3), 6.0);
}

TEST(PngPalette, DiffusesDampedErrorToTheRightAndTheRowBelowInReadingOrder) {
  // Black and white, the nearest entry found by plain search: every index follows from the rule.
  const std::array<Rgba, 2> palette{Rgba{0, 0, 0, 255}, Rgba{255, 255, 255, 255}};
  auto nearest = [&](const Rgba& c) {
    auto distance = [&](const Rgba& entry) {
      int sum = 0;
      for (int k = 0; k < 4; ++k) sum += (c[k] - entry[k]) * (c[k] - entry[k]);
      return sum;
    };
    return std::uint8_t(distance(palette[0]) <= distance(palette[1]) ? 0 : 1);
  };
  // A grey ramp 36, 76, 116 on each of three rows. Error e = (target - entry) × 0.75 goes 7/16 right,
  // 3/16 below left, 5/16 below, 1/16 below right; targets round half away from zero. All exact in
  // floats. Row 0: 36 -> black, e 27 (right +11.8125, below +8.4375, below right +1.6875);
  // 76 + 11.8125 -> 88 -> black, e 66 (right +28.875); 116 + 28.875 -> 145 -> white, e -82.5.
  // Row 1 receives 20.8125, 6.84375, -21.65625: 57 -> black (e 42.75, right +18.703125);
  // 76 + 25.546875 -> 102 -> black (e 76.5, right +33.46875); 116 + 11.8125 -> 128 -> white, by 1.
  // Row 2 receives 27.703125, 8.71875, -24.984375: 64 -> black (right +21); 76 + 29.71875 -> 106 ->
  // black (right +34.78125); 116 + 9.796875 -> 126 -> black, by 3.
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 3; ++y)
    for (std::uint8_t grey : {36, 76, 116}) rgba.insert(rgba.end(), {grey, grey, grey, 255});
  // The third pixel of row 1 pins the rounding: its target is 116 - 21.65625 + 33.46875 =
  // 127.8125, which becomes 128 and white, while dropping the fraction would give 127 and black.
  const std::vector<std::uint8_t> expected{0, 0, 1,  //
                                           0, 0, 1,  //
                                           0, 0, 0};
  EXPECT_EQ(diffuse_error(rgba, 3, 3, palette, nearest), expected);
}

TEST(PngPalette, SamplingFactorGrowsWithThePicture) {
  // The factor is the number of whole millions, held between 1 and 30: 999'999 would give 0 and is
  // raised to 1, 40'000'000 is lowered to 30.
  const std::pair<std::uint64_t, int> cases[] = {{1, 1},          {999'999, 1},   {1'000'000, 1},
                                                 {2'000'000, 2},  {5'000'000, 5}, {30'999'999, 30},
                                                 {40'000'000, 30}};
  for (const auto& [pixels, factor] : cases) EXPECT_EQ(quantiser_sampling_factor(pixels), factor) << pixels;
}

TEST(PngPalette, ASampleLearnsFromTheShareOfPixelsItsFullPictureWould) {
  const Raster sample = test::gradient(300, 200);  // thousands of colours: the palette is learnt
  const ExportFormat palette{ExportKind::PngPalette, 90};
  // The sample has 60000 pixels, so its own size would give 1 each time; 12 and 30 can only come
  // from the full size passed in.
  const std::pair<std::uint64_t, int> cases[] = {{12'000'000, 12}, {40'000'000, 30}, {60'000, 1}};
  for (const auto& [full_pixels, sampling] : cases) {
    SCOPED_TRACE(full_pixels);
    auto png = encode_sample(sample, palette, full_pixels);
    auto expected = write_png_palette(sample, sampling);
    ASSERT_TRUE(png && expected);
    EXPECT_TRUE(*png == *expected);
  }
  // Shows that the factor does change the file; otherwise the equalities above would prove
  // nothing.
  EXPECT_FALSE(*write_png_palette(sample, 12) == *write_png_palette(sample, 1));

  const ExportFormat jpeg{ExportKind::Jpeg, 80};
  EXPECT_TRUE(*encode_sample(sample, jpeg, 12'000'000) == *encode(sample, jpeg));
  EXPECT_EQ(encode_sample(Raster{2, 2, {1, 2, 3}}, palette, 12'000'000).error().text(),
            "encode failed: raster size mismatch");
}

TEST(PngPalette, AnEmptyPictureFailsInThePngWriter) {
  // Calls the writer directly and compares only the start of the message, which leaves the rest of
  // its wording open.
  auto png = write_png_palette(Raster{}, 1);
  ASSERT_FALSE(png);
  EXPECT_TRUE(png.error().text().starts_with("encode failed: png: ")) << png.error().text();
}

}  // namespace
}  // namespace lv_engine::encode
