// Rotation by an angle: the size rules of both fills, the exact copy at 0°, agreement with the quarter
// turns, and premultiplied sampling at transparent edges.

#include "lv_edit/angle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "edit_reports.hpp"
#include "lv_edit/apply.hpp"
#include "lv_edit/transform.hpp"
#include "pictures.hpp"

namespace lv_edit::angle {
namespace {

using testing::kLimit;
using testing::numbered;
using testing::pixel;
using testing::RecordingContext;
using testing::solid;

// Each call gets its own recorder. A failed rotation is reported here as a non-fatal failure and
// handed on as an empty raster, so the caller's comparisons still run. The streamed error text is
// evaluated only when the expectation fails, which matters because error() may be read only when
// there is no value.
RgbaRaster turned(const RgbaRaster& picture, float degrees, AngleFill fill) {
  RecordingContext recorder;
  auto out = rotate_angle(picture, degrees, fill, kLimit, recorder.context());
  EXPECT_TRUE(out) << out.error().text();
  return out ? out->picture : RgbaRaster{};
}

// Expand rounds the turned bounding box up: 200 × 100 at 45° spans 212.13 both ways, giving 213 ×
// 213. Crop keeps the picture's proportions and rounds down: the scale 100 / 212.13 = 0.4714 gives
// 94.28 × 47.14, so 94 × 47.
TEST(RotateAngle, ResultSizesFollowTheFillRule) {
  struct Case {
    std::uint32_t width, height;
    float degrees;
    AngleFill fill;
    std::uint32_t out_width, out_height;
  };
  // Odd multiples of 45° lie midway between two quarter turns, and the one nearer zero decides
  // whether the cropped sides swap: 135° goes with 90° and swaps, 225° with 180° and does not.
  // That is why -45° and 315° expect different shapes for the same rotation. At 0.001° the
  // rounding alone costs or adds a pixel per side, while exactly 90° must show no such rounding.
  const Case cases[] = {
      {200, 100, 45, AngleFill::crop, 94, 47},         {200, 100, 135, AngleFill::crop, 47, 94},
      {200, 100, -45, AngleFill::crop, 94, 47},        {200, 100, 225, AngleFill::crop, 94, 47},
      {200, 100, 315, AngleFill::crop, 47, 94},        {200, 100, 45, AngleFill::expand, 213, 213},
      {200, 100, 100, AngleFill::expand, 134, 215},    {400, 300, 30, AngleFill::expand, 497, 460},
      {400, 300, 30, AngleFill::crop, 260, 195},       {200, 100, 0.001f, AngleFill::crop, 199, 99},
      {200, 100, 0.001f, AngleFill::expand, 201, 101}, {200, 100, 90, AngleFill::crop, 100, 200},
      {200, 100, 90, AngleFill::expand, 100, 200},     {200, 100, -135, AngleFill::crop, 47, 94},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.degrees << " fill "
                                      << static_cast<int>(c.fill));
    const RgbaRaster out = turned(solid(c.width, c.height, {10, 20, 30, 255}), c.degrees, c.fill);
    EXPECT_EQ(out.width, c.out_width);
    EXPECT_EQ(out.height, c.out_height);
  }
}

// Negative zero compares equal to zero and has to take the same path. The recorder is created
// inside the loop so that every combination has to leave it without a single report.
TEST(RotateAngle, ZeroDegreesIsAnExactCopyWithoutProgress) {
  const RgbaRaster source = numbered(37, 21);
  for (float zero : {0.0f, -0.0f}) {
    for (AngleFill fill : {AngleFill::crop, AngleFill::expand}) {
      RecordingContext recorder;
      auto out = rotate_angle(source, zero, fill, kLimit, recorder.context());
      ASSERT_TRUE(out);
      EXPECT_EQ(out->picture.width, 37u);
      EXPECT_EQ(out->picture.rgba, source.rgba);
      EXPECT_TRUE(out->notes.empty());
      EXPECT_TRUE(recorder.reports().empty());
    }
  }
}

// Positive angles turn clockwise, so 90° and -270° must both equal one quarter turn, byte for byte
// and under either fill. A sampling point off by a fraction of a pixel would blend neighbours and
// break the equality.
TEST(RotateAngle, WholeTurnsMatchTheQuarterTurns) {
  const RgbaRaster source = numbered(200, 100);  // alpha from 255 down to 56: no pixel is transparent
  const RgbaRaster clockwise = transform::rotate(source, 1, kLimit)->picture;
  const RgbaRaster half = transform::rotate(source, 2, kLimit)->picture;
  const RgbaRaster counter = transform::rotate(source, 3, kLimit)->picture;
  for (AngleFill fill : {AngleFill::crop, AngleFill::expand}) {
    SCOPED_TRACE(static_cast<int>(fill));
    EXPECT_EQ(turned(source, 90, fill).rgba, clockwise.rgba);
    EXPECT_EQ(turned(source, -270, fill).rgba, clockwise.rgba);
    EXPECT_EQ(turned(source, -90, fill).rgba, counter.rgba);
    EXPECT_EQ(turned(source, 180, fill).rgba, half.rgba);
    EXPECT_EQ(turned(source, 360, fill).rgba, source.rgba);
  }
}

// Cropping at 45° would leave 0.7 pixels a side, so the result is held at one pixel. Expanding
// rounds 1.41 up to 2; each of the four centres then lies 0.7071 from the dot's centre along one
// source axis, for a weight of 0.2929 and an alpha of 255 × 0.2929 = 74.7, stored as 75. The
// colour stays whole because only alpha carries the coverage.
TEST(RotateAngle, ASinglePixelKeepsItsColour) {
  const RgbaRaster dot = solid(1, 1, {200, 100, 50, 255});
  EXPECT_EQ(turned(dot, 45, AngleFill::crop).rgba, dot.rgba);
  const RgbaRaster spread = turned(dot, 45, AngleFill::expand);
  ASSERT_EQ(spread.width, 2u);
  ASSERT_EQ(spread.height, 2u);
  EXPECT_EQ(spread.rgba, solid(2, 2, {200, 100, 50, 75}).rgba);
}

// A crop that reached even slightly past the turned picture would mix in the transparent outside
// and lower some edge alpha below 255. The angles cover both directions, the 45° tie and one
// beyond a quarter turn.
TEST(RotateAngle, CropKeepsASolidPictureSolidAndOpaque) {
  const RgbaRaster source = solid(61, 47, {12, 200, 99, 255});
  for (float degrees : {7.5f, -33.0f, 45.0f, 101.0f}) {
    const RgbaRaster out = turned(source, degrees, AngleFill::crop);
    // The expected raster takes its size from the result, so this compares content only; the sizes
    // have their own test.
    EXPECT_EQ(out.rgba, solid(out.width, out.height, {12, 200, 99, 255}).rgba) << degrees;
  }
}

TEST(RotateAngle, TransparentPixelsNeverTintTheirNeighbours) {
  const RgbaRaster source = testing::red_beside_hidden_green(40, 30);
  for (AngleFill fill : {AngleFill::crop, AngleFill::expand}) {
    EXPECT_TRUE(testing::only_red_or_nothing(turned(source, 17, fill))) << static_cast<int>(fill);
  }
  // Colour stored under alpha 0 must vanish as well: weighted by alpha it adds nothing, so the
  // result is zero in all four channels and not just in alpha.
  const RgbaRaster clear = solid(20, 10, {90, 80, 70, 0});
  const RgbaRaster out = turned(clear, 30, AngleFill::expand);
  EXPECT_EQ(out.rgba, std::vector<std::uint8_t>(out.rgba.size(), 0));
}

// The side becomes 71, since 50 × 1.414 = 70.7. A corner pixel's centre is about 49.5 from the
// middle along a source axis, far beyond the half side of 25, while pixel (35, 35) sits exactly on
// the middle and stays opaque white.
TEST(RotateAngle, ExpandLeavesTheCornersTransparentBlack) {
  const RgbaRaster out = turned(solid(50, 50, {255, 255, 255, 255}), 45, AngleFill::expand);
  EXPECT_EQ(pixel(out, 0, 0), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(out, out.width - 1, out.height - 1), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(out, out.width / 2, out.height / 2), (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

// Giving the bad angles an empty picture fixes the order of the checks: the angle error has to
// win. NaN fails every ordered comparison, so a check written only as "below -360 or above 360"
// would let it through.
TEST(RotateAngle, RefusesAnglesOutOfRangeBeforeAnEmptyPicture) {
  RecordingContext recorder;
  const RgbaRaster empty{0, 5, {}};
  for (float degrees :
       {360.5f, -361.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(rotate_angle(empty, degrees, AngleFill::crop, kLimit, recorder.context()),
              std::unexpected(EditError::invalid("the angle must be between -360 and 360 degrees")))
        << degrees;
  }
  EXPECT_EQ(rotate_angle(empty, 10, AngleFill::crop, kLimit, recorder.context()),
            std::unexpected(EditError::invalid("image is empty")));
  // The bounds themselves are allowed, so a full turn backwards succeeds.
  EXPECT_TRUE(rotate_angle(solid(3, 3, {1, 2, 3, 4}), -360, AngleFill::expand, kLimit, recorder.context()));
}

// The source has 20,000 pixels but the expanded result 213 × 213 = 45,369, so a limit of 45,368
// must fail even though the source would fit. Going through apply also covers the dispatch of the
// operation.
TEST(RotateAngle, TheLimitCountsTheComputedSize) {
  RecordingContext recorder;
  const RgbaRaster source = solid(200, 100, {1, 2, 3, 255});
  const EditOp op{EditOp::RotateAngle{45, AngleFill::expand}};
  const std::uint64_t at = 213 * 213;
  auto fits = apply(source, op, at, recorder.context());
  ASSERT_TRUE(fits) << fits.error().text();
  EXPECT_EQ(fits->picture.pixel_count(), at);
  EXPECT_EQ(apply(source, op, at - 1, recorder.context()),
            std::unexpected(EditError::too_large(213, 213, at - 1)));
  // At 0° the source's own size is checked, though nothing is resampled.
  EXPECT_EQ(apply(source, EditOp{EditOp::RotateAngle{0, AngleFill::crop}}, 19'999, recorder.context()),
            std::unexpected(EditError::too_large(200, 100, 19'999)));
}

TEST(RotateAngle, ReportsEachBandAndStopsWhenCancelled) {
  // 3000 rows make 94 bands of 32: more than the pool runs at once, so a cancel always finds bands left.
  const RgbaRaster source = solid(20, 3000, {1, 2, 3, 255});
  // A half turn keeps the size at 20 × 3000, so the band count follows from the source's height.
  const EditOp op{EditOp::RotateAngle{180, AngleFill::crop}};
  RecordingContext recorder;
  ASSERT_TRUE(apply(source, op, kLimit, recorder.context()));
  EXPECT_TRUE(recorder.counted(94, "Rotate"));
  EXPECT_EQ(recorder.reports().front(), (testing::Report{0.0f, "Rotate"}))
      << "the result's buffer is the first work";

  RecordingContext cancelling(true);
  EXPECT_EQ(apply(source, op, kLimit, cancelling.context()), std::unexpected(EditError::cancelled()));
  // Only an upper bound can be asserted, because bands already running when the flag is set may
  // still finish and report.
  EXPECT_LT(cancelling.reports().size(), 94u);
}

}  // namespace
}  // namespace lv_edit::angle
