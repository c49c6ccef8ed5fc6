/*
 * Builds pyramids, in which each level halves the one before until it fits a single 512-pixel
 * tile, and checks the level sizes, the averaging and the cutting of tiles. Most pictures are
 * filled with one colour, get a few marked pixels and are then moved into build, which keeps them
 * as level zero. Expected pixels are worked out by hand or by a plain mean computed beside the
 * result. The tests share no state.
 */
#include "lv_engine/pyramid.hpp"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace lv_engine {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

Raster filled(std::uint32_t width, std::uint32_t height, Pixel pixel) {
  Raster r{width, height, {}};
  r.rgba.reserve(r.pixel_count() * 4);
  for (std::uint64_t i = 0; i < r.pixel_count(); ++i) r.rgba.insert(r.rgba.end(), pixel.begin(), pixel.end());
  return r;
}

void put(Raster& r, std::uint32_t x, std::uint32_t y, Pixel pixel) {
  std::copy(pixel.begin(), pixel.end(), r.rgba.begin() + (std::size_t{y} * r.width + x) * 4);
}

Pixel at(const Raster& r, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = r.rgba.data() + (std::size_t{y} * r.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(Pyramid, LevelSizesAndTileCounts) {
  struct Case {
    std::uint32_t width, height;
    std::vector<LevelInfo> levels;
  };
  // Sides halve, rounding up, until both are at most 512, and a side needs ceil(side / 512) tiles:
  // 1025 takes 3 columns, then 513 takes 2 and 257 takes 1. A side of 1 stays 1.
  const Case cases[] = {
      {1, 1, {{1, 1, 1, 1}}},
      {512, 512, {{512, 512, 1, 1}}},
      {513, 512, {{513, 512, 2, 1}, {257, 256, 1, 1}}},
      {1000, 700, {{1000, 700, 2, 2}, {500, 350, 1, 1}}},
      {1025, 1, {{1025, 1, 3, 1}, {513, 1, 2, 1}, {257, 1, 1, 1}}},
      {4000, 3000, {{4000, 3000, 8, 6}, {2000, 1500, 4, 3}, {1000, 750, 2, 2}, {500, 375, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const Pyramid p = Pyramid::build(filled(c.width, c.height, {1, 2, 3, 255}));
    EXPECT_EQ(p.infos(), c.levels);
    // plan works from the size alone and must agree with the levels that build makes.
    EXPECT_EQ(Pyramid::plan(c.width, c.height), c.levels);
    ASSERT_EQ(p.levels().size(), c.levels.size());
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      EXPECT_EQ(p.levels()[i].width, c.levels[i].width);
      EXPECT_EQ(p.levels()[i].rgba.size(), std::size_t{c.levels[i].width} * c.levels[i].height * 4);
      bytes += p.levels()[i].rgba.size();
    }
    EXPECT_EQ(p.memory_bytes(), bytes);
  }
}

TEST(Pyramid, BuildTakesLevelZeroWithoutCopying) {
  Raster picture = filled(600, 10, {9, 9, 9, 9});
  // Taken before the move: moving a vector hands over its buffer, so the same address afterwards
  // shows that no pixel was copied. At 600 wide a second level is built too, and level zero must
  // still keep its buffer.
  const std::uint8_t* pixels = picture.rgba.data();
  const Pyramid p = Pyramid::build(std::move(picture));
  EXPECT_EQ(p.levels().front().rgba.data(), pixels);
}

// The next level's pixel is the alpha-weighted mean of the 2x2 window: transparent pixels add no
// colour, alpha is the plain mean, both rounded half up.
TEST(Pyramid, AlphaWeightedMeanOfEachWindow) {
  struct Case {
    const char* what;
    std::array<Pixel, 4> window;  // top-left, top-right, bottom-left, bottom-right
    Pixel expected;
  };
  // Colour is divided by the sum of the alphas, not by 4, so a lone red pixel keeps its 255 while
  // alpha drops to (255 + 2) / 4 = 64. When that sum is 0 there is nothing to divide by, and the
  // result must be all zeros whatever colours were hidden.
  const Case cases[] = {
      {"one opaque red among transparent",
       {{{255, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
       {255, 0, 0, 64}},
      {"white and transparent black",
       {{{255, 255, 255, 255}, {0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 0}}},
       {255, 255, 255, 128}},
      {"coloured but fully transparent",
       {{{200, 10, 30, 0}, {5, 250, 60, 0}, {90, 90, 90, 0}, {1, 2, 3, 0}}},
       {0, 0, 0, 0}},
      {"weights by alpha",
       {{{100, 0, 0, 200}, {0, 0, 0, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
       // red = (100*200 + 150) / 300 = 67; alpha = (300 + 2) / 4 = 75
       {67, 0, 0, 75}},
      {"rounds halves up",
       {{{1, 0, 0, 255}, {2, 0, 0, 255}, {1, 0, 0, 255}, {2, 0, 0, 255}}},
       {2, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 514 wide makes a second level; the window sits in the top-left corner.
    Raster picture = filled(514, 2, {0, 0, 0, 0});
    put(picture, 0, 0, c.window[0]);
    put(picture, 1, 0, c.window[1]);
    put(picture, 0, 1, c.window[2]);
    put(picture, 1, 1, c.window[3]);
    const Pyramid p = Pyramid::build(std::move(picture));
    ASSERT_EQ(p.levels().size(), 2u);
    EXPECT_EQ(at(p.levels()[1], 0, 0), c.expected);
  }
}

// Rows that are opaque throughout take a shorter way than rows with a translucent pixel somewhere:
// both must give every opaque window its plain mean, rounded half up, in every channel.
TEST(Pyramid, OpaqueWindowsGetThePlainMeanWhicheverWayTheirRowsTake) {
  constexpr std::uint32_t width = 1027, height = 6;  // odd: a last column of windows 2 pixels wide
  Raster photo{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  std::uint32_t seed = 11;
  for (std::size_t i = 0; i < photo.rgba.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    photo.rgba[i] = i % 4 == 3 ? 255 : std::uint8_t(seed >> 24);
  }
  Raster marked = photo;
  put(marked, 1026, 3, {9, 9, 9, 254});  // rows 2 and 3 are no longer opaque throughout
  for (const Raster* source : {&photo, &marked}) {
    SCOPED_TRACE(source == &photo ? "all opaque" : "one translucent pixel");
    const Pyramid p = Pyramid::build(Raster(*source));
    const Raster& level1 = p.levels()[1];
    for (std::uint32_t y = 0; y < level1.height; ++y) {
      // The last column is left out: at x = 513 the window would reach column 1027, outside the
      // picture. It is also the only one that reads the marked pixel in column 1026, so photo's
      // means hold for both sources.
      for (std::uint32_t x = 0; x + 1 < level1.width; ++x) {
        Pixel expected{};
        for (int c = 0; c < 4; ++c) {
          // Starting at 2 makes the division by 4 round halves up: 1 + 2 + 1 + 2 becomes 8 / 4 =
          // 2.
          unsigned sum = 2;
          for (const auto& [dx, dy] : {std::pair{0u, 0u}, {1u, 0u}, {0u, 1u}, {1u, 1u}})
            sum += at(photo, 2 * x + dx, 2 * y + dy)[std::size_t(c)];
          expected[std::size_t(c)] = std::uint8_t(sum / 4);
        }
        ASSERT_EQ(at(level1, x, y), expected) << "at " << x << "," << y;
      }
    }
  }
}

TEST(Pyramid, OddEdgesAverageOnlyThePixelsThatExist) {
  // 1025 x 1025: the last column and row of level 1 come from windows of 2 pixels, the corner from one.
  Raster picture = filled(1025, 1025, {0, 0, 0, 255});
  put(picture, 1024, 0, {255, 0, 0, 255});
  put(picture, 1024, 1, {0, 0, 255, 255});
  put(picture, 1024, 1024, {10, 20, 30, 40});
  put(picture, 0, 1024, {100, 0, 0, 255});
  put(picture, 1, 1024, {0, 0, 0, 0});
  const Pyramid p = Pyramid::build(std::move(picture));
  const Raster& level1 = p.levels()[1];
  ASSERT_EQ(level1.width, 513u);
  // Red and blue are each (255 * 255 + 255) / 510 = 128 over the two pixels; counting the absent
  // neighbours as clear would lower alpha from 255 to 128.
  EXPECT_EQ(at(level1, 512, 0), (Pixel{128, 0, 128, 255}));
  // One opaque and one clear pixel side by side: red stays 100 and alpha is (255 + 1) / 2 = 128.
  EXPECT_EQ(at(level1, 0, 512), (Pixel{100, 0, 0, 128}));
  EXPECT_EQ(at(level1, 512, 512), (Pixel{10, 20, 30, 40}));
}

TEST(Pyramid, TilesAreCutWithoutPaddingAndRefusedOutsideTheGrid) {
  Raster picture = filled(1000, 600, {0, 0, 0, 255});
  put(picture, 512, 512, {7, 8, 9, 255});
  put(picture, 999, 599, {1, 2, 3, 4});
  const Pyramid p = Pyramid::build(std::move(picture));
  const auto tile = p.tile_rgba(0, 1, 1);
  ASSERT_TRUE(tile);
  // Tile (1, 1) starts at pixel (512, 512) and keeps what is left, 1000 - 512 = 488 by 600 - 512 =
  // 88. The two marked pixels are its first and last, which pins where the cut begins and ends.
  ASSERT_EQ(tile->size(), std::size_t{488} * 88 * 4);
  EXPECT_EQ((Pixel{(*tile)[0], (*tile)[1], (*tile)[2], (*tile)[3]}), (Pixel{7, 8, 9, 255}));
  EXPECT_EQ((Pixel{tile->end()[-4], tile->end()[-3], tile->end()[-2], tile->end()[-1]}), (Pixel{1, 2, 3, 4}));
  EXPECT_EQ(p.tile_rgba(0, 0, 0)->size(), std::size_t{512} * 512 * 4);

  // The picture has two levels, 1000 x 600 and 500 x 300, and level 0 has a 2 x 2 grid, so 2 is
  // the first index past each limit.
  EXPECT_FALSE(p.tile_rgba(2, 0, 0)) << "level index equal to the number of levels";
  EXPECT_FALSE(p.tile_rgba(0, 2, 0)) << "column equal to cols";
  EXPECT_FALSE(p.tile_rgba(0, 0, 2)) << "row equal to rows";
  EXPECT_EQ(Pyramid::build(filled(1, 1, {1, 2, 3, 4})).tile_rgba(0, 0, 0)->size(), 4u);
}

}  // namespace
}  // namespace lv_engine
