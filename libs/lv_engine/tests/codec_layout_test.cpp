// The layouts a file can store its pixels in (strips, tiles, planes, interlaced passes, frames placed
// on a larger screen) all give the stored picture, pixel for pixel.

#include <gtest/gtest.h>

#include <array>

#include "lv_engine/decode.hpp"
#include "test_pictures.hpp"

namespace lv_engine {
namespace {

// Tall and wide enough that every layout is read in several bands.
constexpr std::uint32_t kWidth = 1000;
constexpr std::uint32_t kHeight = 800;

// `source` as a file of `samples` samples shows it: grey repeats red, no alpha means opaque.
Raster as_stored(const Raster& source, int samples) {
  Raster expected = source;
  for (std::size_t i = 0; i < expected.rgba.size(); i += 4) {
    if (samples < 3) expected.rgba[i + 1] = expected.rgba[i + 2] = expected.rgba[i];
    if (samples != 2 && samples != 4) expected.rgba[i + 3] = 255;
  }
  return expected;
}

TEST(TiffLayout, EveryLayoutGivesTheStoredPixels) {
  struct Case {
    const char* name;
    test::TiffOptions options;
    std::uint8_t alpha;  // translucent only where alpha comes back unchanged (straight 8-bit RGBA)
  };
  const Case cases[] = {
      {"8-bit RGBA, one strip", {}, 200},
      {"8-bit RGBA, compressed strips of 7 rows", {.rows_per_strip = 7, .deflate = true}, 200},
      {"8-bit RGB, strips of 7 rows", {.samples = 3, .rows_per_strip = 7}, 255},
      {"8-bit RGB, one compressed strip", {.samples = 3, .deflate = true}, 255},
      {"16-bit RGBA, one compressed strip", {.bits = 16, .deflate = true}, 255},
      {"8-bit grey, one strip", {.samples = 1}, 255},
      {"16-bit grey, strips of 100 rows", {.bits = 16, .samples = 1, .rows_per_strip = 100}, 255},
      {"8-bit RGB, tiles cut at the edges", {.samples = 3, .tile_side = 64}, 255},
      {"16-bit RGBA, compressed tiles", {.bits = 16, .tile_side = 256, .deflate = true}, 255},
      {"8-bit RGB, planes in strips", {.samples = 3, .rows_per_strip = 16, .planar = true}, 255},
      {"16-bit RGB, planes in tiles", {.bits = 16, .samples = 3, .tile_side = 128, .planar = true}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Raster source = test::gradient(kWidth, kHeight, c.alpha);
    auto decoded = decode_bytes(test::tiff_bytes(source, c.options), {});
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->source.format, "tiff");
    EXPECT_EQ(decoded->raster.width, kWidth);
    EXPECT_EQ(decoded->raster.height, kHeight);
    EXPECT_TRUE(decoded->raster.rgba == as_stored(source, c.options.samples).rgba);
  }
}

TEST(PngLayout, InterlacedGivesTheSamePixelsAsSequential) {
  const Raster source = test::gradient(301, 203, 90);
  const test::PngOptions kinds[] = {
      {.color_type = 6},
      {.color_type = 2, .bit_depth = 16},
      {.color_type = 0, .bit_depth = 1},
      {.color_type = 4},
  };
  for (test::PngOptions options : kinds) {
    SCOPED_TRACE(testing::Message() << "colour type " << options.color_type << ", depth "
                                    << options.bit_depth);
    const Raster sequential = test::decoded(test::png_bytes(source, options));
    options.interlaced = true;
    const Raster interlaced = test::decoded(test::png_bytes(source, options));
    EXPECT_EQ(interlaced.width, 301u);
    EXPECT_TRUE(interlaced.rgba == sequential.rgba);
  }
}

// The screen outside the frame is transparent; the part of the frame outside the screen is dropped.
TEST(GifLayout, TheFrameLandsWhereItIsPlaced) {
  constexpr std::uint32_t kScreenWidth = 20, kScreenHeight = 16;
  struct Case {
    const char* name;
    std::uint32_t frame_width, frame_height;
    test::GifOptions options;
  };
  const Case cases[] = {
      {"inside", 9, 7, {.left = 5, .top = 4}},
      {"inside, interlaced", 9, 11, {.left = 5, .top = 4, .interlaced = true}},
      {"across the right and bottom edges", 9, 7, {.left = 15, .top = 12}},
      {"larger than the screen, interlaced", 30, 21, {.interlaced = true}},
      {"right of the screen", 9, 7, {.left = 25, .top = 3}},
      {"below the screen", 9, 7, {.left = 2, .top = 16}},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    c.options.screen_width = kScreenWidth;
    c.options.screen_height = kScreenHeight;
    // Each pixel's palette index tells its column and row in the frame.
    Raster frame = test::gradient(c.frame_width, c.frame_height);
    for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
      frame.rgba[i] = std::uint8_t(i / 4 % c.frame_width + i / 4 / c.frame_width * 32);
    const Raster shown = test::decoded(test::gif_bytes(frame, c.options));
    ASSERT_EQ(shown.width, kScreenWidth);
    ASSERT_EQ(shown.height, kScreenHeight);
    for (std::uint32_t y = 0; y < kScreenHeight; ++y)
      for (std::uint32_t x = 0; x < kScreenWidth; ++x) {
        const bool covered = x >= c.options.left && x - c.options.left < c.frame_width &&
                             y >= c.options.top && y - c.options.top < c.frame_height;
        const std::uint8_t grey = std::uint8_t(x - c.options.left + (y - c.options.top) * 32);
        const std::uint8_t* p = &shown.rgba[(std::size_t{y} * kScreenWidth + x) * 4];
        const std::array<std::uint8_t, 4> expected =
            covered ? std::array<std::uint8_t, 4>{grey, grey, grey, 255} : std::array<std::uint8_t, 4>{};
        ASSERT_EQ((std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]}), expected) << "at " << x << ", " << y;
      }
  }
}

}  // namespace
}  // namespace lv_engine
