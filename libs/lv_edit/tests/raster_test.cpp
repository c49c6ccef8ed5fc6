// The picture functions the operations share.

#include "lv_edit/raster.hpp"

#include <gtest/gtest.h>

#include "pictures.hpp"

namespace lv_edit::raster {
namespace {

// Pins the whole-picture helpers on pictures small enough to check by hand: the zeroed raster, the
// rounding of premultiplied colours and the opacity scan.
TEST(Raster, BlankIsTransparentBlack) {
  const RgbaRaster b = blank(3, 2);
  EXPECT_EQ(b.width, 3u);
  EXPECT_EQ(b.height, 2u);
  EXPECT_EQ(b.rgba, std::vector<std::uint8_t>(24, 0));
  EXPECT_TRUE(blank(0, 7).rgba.empty());
}

TEST(Raster, PremultipliedRoundsEachColourByItsAlpha) {
  // 128 at alpha 1 is 128 / 255 = 0.502 and rounds to 1, where truncation would give 0.
  const RgbaRaster picture{4, 1, {200, 100, 50, 128, 9, 8, 7, 255, 200, 100, 50, 0, 255, 1, 128, 1}};
  EXPECT_EQ(premultiplied(picture).rgba,
            (std::vector<std::uint8_t>{100, 50, 25, 128, 9, 8, 7, 255, 0, 0, 0, 0, 1, 0, 1, 1}));
}

TEST(Raster, OpaqueOnlyWhenEveryAlphaIsFull) {
  RgbaRaster picture = testing::numbered(1, 3000);  // x = 0: alpha 255 everywhere
  EXPECT_TRUE(is_opaque(picture));
  // The last pixel's alpha, which a scan that stops early would miss.
  picture.rgba[2999 * 4 + 3] = 254;
  EXPECT_FALSE(is_opaque(picture));
  EXPECT_TRUE(is_opaque(RgbaRaster{}));
}

}  // namespace
}  // namespace lv_edit::raster
