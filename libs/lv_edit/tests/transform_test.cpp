// Quarter turns, flips and crops against the plain mapping of each pixel, on sizes that straddle the
// 64-pixel tiles.

#include "lv_edit/transform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pictures.hpp"

namespace lv_edit::transform {
namespace {

using testing::kLimit;
using testing::numbered;
using testing::pixel;

// A refused turn is reported here and yields an empty raster, so the caller's own comparisons run
// on a default value instead of reading through a result that holds an error.
RgbaRaster turned(const RgbaRaster& picture, std::uint8_t turns) {
  auto out = rotate(picture, turns, kLimit);
  EXPECT_TRUE(out) << out.error().text();
  return out ? out->picture : RgbaRaster{};
}

RgbaRaster flipped(const RgbaRaster& picture, FlipAxis axis) {
  auto out = flip(picture, axis, kLimit);
  EXPECT_TRUE(out) << out.error().text();
  return out ? out->picture : RgbaRaster{};
}

// 67 is one 64-pixel tile plus 3 columns and 130 is two tiles plus 2 rows, so whole and partial
// tiles meet in both directions.
TEST(QuarterTurns, EachPixelLandsWhereTheTurnTakesIt) {
  const RgbaRaster source = numbered(67, 130);
  const std::uint32_t w = 67, h = 130;
  const RgbaRaster once = turned(source, 1), twice = turned(source, 2), thrice = turned(source, 3);
  ASSERT_EQ(once.width, h);
  ASSERT_EQ(once.height, w);
  ASSERT_EQ(twice.width, w);
  ASSERT_EQ(thrice.width, h);
  // The odd turns swap the sides, so y runs to the source's width and x to its height. Output (0,
  // 0) comes from source (0, 129), the bottom left, after one turn, and from (66, 0), the top
  // right, after three.
  for (std::uint32_t y = 0; y < w; ++y) {
    for (std::uint32_t x = 0; x < h; ++x) {
      ASSERT_EQ(pixel(once, x, y), pixel(source, y, h - 1 - x)) << x << "," << y;
      ASSERT_EQ(pixel(thrice, x, y), pixel(source, w - 1 - y, x)) << x << "," << y;
    }
  }
  // A half turn keeps the sides and reverses both axes: output (0, 0) is source (66, 129).
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) ASSERT_EQ(pixel(twice, x, y), pixel(source, w - 1 - x, h - 1 - y));
  }
}

TEST(QuarterTurns, TurnsAndFlipsUndoThemselvesAcrossTileEdges) {
  const RgbaRaster source = numbered(67, 130);
  EXPECT_EQ(turned(turned(turned(turned(source, 1), 1), 1), 1).rgba, source.rgba);
  EXPECT_EQ(turned(turned(source, 2), 2).rgba, source.rgba);
  EXPECT_EQ(turned(turned(source, 1), 3).rgba, source.rgba);
  for (FlipAxis axis : {FlipAxis::horizontal, FlipAxis::vertical}) {
    const RgbaRaster once = flipped(source, axis);
    // Without this check a flip that changed nothing would pass the round trip below.
    EXPECT_NE(once.rgba, source.rgba);
    EXPECT_EQ(flipped(once, axis).rgba, source.rgba);
  }
}

TEST(QuarterTurns, ThreeByTwoTurnedOnceHasTheBottomLeftPixelOnTop) {
  const RgbaRaster source = numbered(3, 2);
  const RgbaRaster once = turned(source, 1);
  EXPECT_EQ(once.width, 2u);
  EXPECT_EQ(once.height, 3u);
  // By the mapping above with h = 2, output (0, 0) reads source row 2 - 1 - 0 = 1.
  EXPECT_EQ(pixel(once, 0, 0), pixel(source, 0, 1));
}

TEST(QuarterTurns, OneByOneAndEmptyPicturesPassThrough) {
  const RgbaRaster dot = numbered(1, 1);
  for (std::uint8_t turns : {1, 2, 3}) EXPECT_EQ(turned(dot, turns).rgba, dot.rgba);
  for (FlipAxis axis : {FlipAxis::horizontal, FlipAxis::vertical})
    EXPECT_EQ(flipped(dot, axis).rgba, dot.rgba);

  // With no pixels to move, the sides must still swap: 5 × 0 becomes 0 × 5, while a flip keeps the
  // width of 5.
  const RgbaRaster no_rows{5, 0, {}};
  const RgbaRaster once = turned(no_rows, 1);
  EXPECT_EQ(once.width, 0u);
  EXPECT_EQ(once.height, 5u);
  EXPECT_TRUE(once.rgba.empty());
  EXPECT_EQ(flipped(no_rows, FlipAxis::horizontal).width, 5u);
}

TEST(QuarterTurns, OnlyOneToThreeTurnsAreAccepted) {
  // Neither no turn nor a full turn counts as a harmless no-op, and larger counts are not reduced
  // modulo 4. The values are ints so that the same number can be cast for the call and printed in
  // the expected message.
  for (int turns : {0, 4, 255}) {
    EXPECT_EQ(rotate(numbered(2, 2), static_cast<std::uint8_t>(turns), kLimit),
              std::unexpected(
                  EditError::invalid("quarterTurns must be 1, 2 or 3 (got " + std::to_string(turns) + ")")));
  }
}

TEST(Crop, KeepsEveryPixelTheRectangleTouches) {
  const RgbaRaster source = numbered(20, 10);
  struct Case {
    Rect rect;
    std::uint32_t left, top, width, height;
  };
  // Near edges round down and far edges round up, then the result is cut to the 20 × 10 picture. A
  // span of 0.2 to 0.8 gives column 0 alone, 0.5 to 1.5 gives columns 0 and 1, and 2 to 5.3 gives
  // columns 2 to 5. A negative size reaches back from the corner, so 10 with -4 covers 6 to 10,
  // the same as 6 with 4. From -3 a width of 5 ends at 2, leaving two columns.
  const Case cases[] = {
      {{0.2, 0.2, 0.6, 0.6}, 0, 0, 1, 1}, {{0.5, 0, 1, 1}, 0, 0, 2, 1},
      {{2, 1, 3.3, 2.2}, 2, 1, 4, 3},  // the far edges round up
      {{10, 10, -4, -4}, 6, 6, 4, 4},     {{6, 6, 4, 4}, 6, 6, 4, 4},
      {{15, 5, 100, 100}, 15, 5, 5, 5},                                  // cut at the picture's edges
      {{-3, -3, 5, 5}, 0, 0, 2, 2},       {{5.5, 2, 0, 3}, 5, 2, 1, 3},  // no width, but inside column 5
      {{0, 0, 20, 10}, 0, 0, 20, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.rect.x << "," << c.rect.y << "," << c.rect.width << "," << c.rect.height);
    auto out = crop(source, c.rect, kLimit);
    ASSERT_TRUE(out) << out.error().text();
    ASSERT_EQ(out->picture.width, c.width);
    ASSERT_EQ(out->picture.height, c.height);
    for (std::uint32_t y = 0; y < c.height; ++y) {
      for (std::uint32_t x = 0; x < c.width; ++x) {
        ASSERT_EQ(pixel(out->picture, x, y), pixel(source, c.left + x, c.top + y));
      }
    }
  }
}

TEST(Crop, RefusesRectanglesThatCoverNoPixelOrAreNotFinite) {
  const RgbaRaster source = numbered(20, 10);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Rect rect;
    const char* message;
  };
  // The first starts beyond the right edge at 20. The second has no width and lies on a pixel
  // boundary, where rounding down and up both give 5, unlike 5.5 in the test above, which still
  // touches a column. The third ends exactly at y = 0 and so touches row 0 without covering any of
  // it.
  const Case cases[] = {
      {{25, 0, 5, 5}, "crop rectangle is empty"},
      {{5, 0, 0, 5}, "crop rectangle is empty"},
      {{0, -10, 5, 10}, "crop rectangle is empty"},
      {{nan, 0, 5, 5}, "crop rectangle is not finite"},
      {{0, 0, inf, 5}, "crop rectangle is not finite"},
      {{100, 100, 1, -inf}, "crop rectangle is not finite"},  // before the emptiness check
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crop(source, c.rect, kLimit), std::unexpected(EditError::invalid(c.message)));
  }
  // The limit counts the pixels of the result: 4 × 3 = 12 is one over 11, and the error names the
  // crop's size, not that of the 20 × 10 source.
  EXPECT_EQ(crop(source, {0, 0, 4, 3}, 11), std::unexpected(EditError::too_large(4, 3, 11)));
}

}  // namespace
}  // namespace lv_edit::transform
