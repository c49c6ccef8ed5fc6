// Perspective correction: the refused quadrilaterals, the output size, exact results for the picture's
// own corners in both windings, edge repetition beyond the picture, premultiplied sampling, cancellation.

#include "lv_edit/perspective.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "edit_reports.hpp"
#include "lv_edit/apply.hpp"
#include "pictures.hpp"

namespace lv_edit::perspective {
namespace {

using testing::kLimit;
using testing::numbered;
using testing::pixel;
using testing::RecordingContext;
using testing::solid;

using Quad = std::array<Point, 4>;

EditResult straightened(const RgbaRaster& picture, const Quad& quad, std::uint64_t limit = kLimit) {
  RecordingContext recorder;
  return perspective(picture, quad, limit, recorder.context());
}

TEST(Perspective, RefusesCornersThatAreNotFiniteOrNotConvex) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string not_finite = "quad has non-finite coordinates";
  const std::string not_convex = "quad must be convex and non-degenerate";
  struct Case {
    Quad quad;
    std::string text;
  };
  const Case cases[] = {
      {{{{0, 0}, {10, 0}, {10, inf}, {0, 10}}}, not_finite},
      {{{{nan, 0}, {10, 0}, {10, 10}, {0, 10}}}, not_finite},
      {{{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, not_convex},  // a bow tie
      {{{{0, 0}, {5, 0}, {10, 0}, {0, 10}}}, not_convex},    // three corners on one line
      {{{{0, 0}, {10, 0}, {3, 3}, {0, 10}}}, not_convex},    // concave at the third corner
      {{{{0, 0}, {10, 0}, {10, 0}, {0, 10}}}, not_convex},   // two corners in one place
      {{{{4, 4}, {4, 4}, {4, 4}, {4, 4}}}, not_convex},      // a point
  };
  for (const Case& c : cases) {
    EXPECT_EQ(straightened(numbered(10, 10), c.quad), std::unexpected(EditError::invalid(c.text)))
        << c.quad[2].x << "," << c.quad[2].y;
  }
}

TEST(Perspective, RefusesCornersSoFarApartThatTheMapOverflows) {
  // Without a limit the size passes; the map's parameters overflow, and nothing may be allocated.
  EXPECT_EQ(straightened(numbered(10, 10), {{{0, 0}, {2e200, 0}, {1e200, 1e200}, {0, 1e200}}},
                         std::numeric_limits<std::uint64_t>::max()),
            std::unexpected(EditError::invalid("quad must be convex and non-degenerate")));
}

TEST(Perspective, ThePicturesOwnCornersGiveThePictureBack) {
  const RgbaRaster source = numbered(37, 23);
  auto out = straightened(source, {{{0, 0}, {37, 0}, {37, 23}, {0, 23}}});
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(out->picture.width, 37u);
  EXPECT_EQ(out->picture.rgba, source.rgba);
  EXPECT_EQ(out->notes, std::vector<std::string>{"Perspective corrected to 37x23."});
}

TEST(Perspective, TheOtherWindingTransposes) {
  const RgbaRaster source = numbered(37, 23);
  auto out = straightened(source, {{{0, 0}, {0, 23}, {37, 23}, {37, 0}}});
  ASSERT_TRUE(out) << out.error().text();
  ASSERT_EQ(out->picture.width, 23u);
  ASSERT_EQ(out->picture.height, 37u);
  for (std::uint32_t y = 0; y < 37; ++y) {
    for (std::uint32_t x = 0; x < 23; ++x)
      ASSERT_EQ(pixel(out->picture, x, y), pixel(source, y, x)) << x << "," << y;
  }
}

TEST(Perspective, TheSizeIsTheLongerOfOppositeSides) {
  struct Case {
    Quad quad;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {{{{0, 0}, {100, 0}, {90, 50}, {10, 50}}}, 100, 51},    // both slanted sides are √2600 ≈ 50.99 long
      {{{{0, 0}, {10, 0}, {10, 40}, {0, 20}}}, 22, 40},       // bottom √500 ≈ 22.4, right side 40
      {{{{0, 0}, {10, 0}, {10, 20}, {0, 40}}}, 22, 40},       // left side 40
      {{{{0, 0}, {10.5, 0}, {10.5, 2.5}, {0, 2.5}}}, 11, 3},  // halves round away from zero
      {{{{1, 1}, {1.2, 1}, {1.2, 1.2}, {1, 1.2}}}, 1, 1},     // shorter than half a pixel: still one
  };
  for (const Case& c : cases) {
    auto out = straightened(solid(100, 50, {1, 2, 3, 255}), c.quad);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->picture.width, c.width) << c.quad[2].x;
    EXPECT_EQ(out->picture.height, c.height) << c.quad[2].x;
    EXPECT_EQ(out->picture.rgba, solid(c.width, c.height, {1, 2, 3, 255}).rgba) << c.quad[2].x;
  }
}

TEST(Perspective, TheCentreComesFromWhereTheDiagonalsCross) {
  // A projective map keeps lines, so the output's centre samples the crossing of the quadrilateral's
  // diagonals, not the mean of its corners as an affine map would. The trapezoids narrow upwards and
  // leftwards, and their diagonals cross at the centre of the one red pixel.
  struct Case {
    std::uint32_t width, height;
    Point red;
    Quad quad;
  };
  const Case cases[] = {
      {41, 63, {20, 21}, {{{10, 0.5}, {31, 0.5}, {41, 62.5}, {0, 62.5}}}},
      {63, 41, {21, 20}, {{{0.5, 10}, {62.5, 0}, {62.5, 41}, {0.5, 31}}}},
  };
  for (const Case& c : cases) {
    RgbaRaster source = solid(c.width, c.height, {128, 128, 128, 255});
    const auto red_at = static_cast<std::size_t>(c.red.y * c.width + c.red.x) * 4;
    std::copy_n(std::array<std::uint8_t, 4>{255, 0, 0, 255}.begin(), 4, source.rgba.begin() + red_at);
    auto out = straightened(source, c.quad);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->picture.width, c.width);
    ASSERT_EQ(out->picture.height, c.height);
    EXPECT_EQ(pixel(out->picture, c.width / 2, c.height / 2), (std::vector<std::uint8_t>{255, 0, 0, 255}))
        << c.width;
  }
}

TEST(Perspective, TheLimitCountsTheComputedSize) {
  RecordingContext recorder;
  const RgbaRaster source = numbered(30, 20);
  const EditOp op{EditOp::Perspective{{{{2, 3}, {26, 3}, {26, 18}, {2, 18}}}}};
  auto fits = apply(source, op, 24 * 15, recorder.context());
  ASSERT_TRUE(fits) << fits.error().text();
  EXPECT_EQ(fits->picture.pixel_count(), 24u * 15);
  EXPECT_EQ(apply(source, op, 24 * 15 - 1, recorder.context()),
            std::unexpected(EditError::too_large(24, 15, 24 * 15 - 1)));
}

TEST(Perspective, BeyondThePictureItsEdgeColoursRepeat) {
  RgbaRaster source = solid(20, 20, {0, 0, 255, 255});
  for (std::uint32_t y = 0; y < 20; ++y)
    std::fill_n(source.rgba.begin() + y * 20 * 4, 2, 255);  // column 0 white
  auto out = straightened(source, {{{-30, 0}, {20, 0}, {20, 20}, {-30, 20}}});
  ASSERT_TRUE(out);
  ASSERT_EQ(out->picture.width, 50u);
  for (std::uint32_t y = 0; y < 20; ++y) {
    for (std::uint32_t x = 0; x < 28; ++x) ASSERT_EQ(pixel(out->picture, x, y), pixel(source, 0, y)) << x;
  }
}

TEST(Perspective, TransparentPixelsAddNoColour) {
  auto out = straightened(testing::red_beside_hidden_green(40, 30), {{{3, 2}, {37, 5}, {35, 28}, {1, 26}}});
  ASSERT_TRUE(out);
  EXPECT_TRUE(testing::only_red_or_nothing(out->picture));
  auto clear = straightened(solid(9, 9, {90, 80, 70, 0}), {{{0, 0}, {9, 1}, {8, 9}, {1, 8}}});
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->picture.rgba, std::vector<std::uint8_t>(clear->picture.rgba.size(), 0));
}

TEST(Perspective, ReportsPerRowAndStopsWhenCancelled) {
  const RgbaRaster source = solid(4, 300, {1, 2, 3, 255});
  const EditOp op{EditOp::Perspective{{{{0, 0}, {4, 0}, {4, 300}, {0, 300}}}}};
  RecordingContext recorder;
  ASSERT_TRUE(apply(source, op, kLimit, recorder.context()));
  EXPECT_TRUE(recorder.counted(300, "Perspective"));  // one unit per row
  EXPECT_EQ(recorder.reports().front(), (testing::Report{0.0f, "Perspective"}))
      << "the result's buffer is the first work";

  RecordingContext cancelling(true);
  EXPECT_EQ(apply(source, op, kLimit, cancelling.context()), std::unexpected(EditError::cancelled()));
  EXPECT_LT(cancelling.reports().size(), 100u);
}

}  // namespace
}  // namespace lv_edit::perspective
