// Colour adjustment: the value checks, the tone curves of each slider, saturation, alpha, and the bands'
// progress and cancellation.

#include "lv_edit/adjust.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "edit_reports.hpp"
#include "pictures.hpp"

namespace lv_edit {
namespace {

using testing::kLimit;
using testing::failure_text;
using testing::numbered;
using testing::pixel;
using testing::RecordingContext;
using testing::Report;
using Bytes = std::vector<std::uint8_t>;

RgbaRaster one_pixel(Bytes rgba) { return RgbaRaster{1, 1, std::move(rgba)}; }

TEST(Adjust, OneSliderAtATimeMovesAPixelAsTheCurvesSay) {
  struct Case {
    const char* what;
    EditOp::Adjust values;
    Bytes before, after;
  };
  // The five values stand in the order exposure, temperature, brightness, contrast, saturation.
  // Saturation -100 leaves the grey of the pixel's luma: 0.2126 * 255 rounds to 54. At 100 the
  // distance from the luma doubles: 200, 100, 50 has a luma near 118, so 200 passes 255 and is
  // clamped, 100 falls to 82 and 50 is clamped to 0. Contrast -100 keeps a quarter of the distance
  // from mid grey, which takes 0 to 96 and 255 to 159.
  const Case cases[] = {
      {"saturation -100", {0, 0, 0, 0, -100}, {255, 0, 0, 7}, {54, 54, 54, 7}},
      {"saturation 100", {0, 0, 0, 0, 100}, {200, 100, 50, 200}, {255, 82, 0, 200}},
      {"temperature 100", {0, 100, 0, 0, 0}, {128, 128, 128, 255}, {139, 128, 115, 255}},
      {"temperature -100", {0, -100, 0, 0, 0}, {128, 128, 128, 255}, {115, 128, 139, 255}},
      {"exposure 50", {50, 0, 0, 0, 0}, {128, 128, 255, 1}, {176, 176, 255, 1}},
      {"exposure -50", {-50, 0, 0, 0, 0}, {128, 0, 128, 0}, {92, 0, 92, 0}},
      {"exposure 100", {100, 0, 0, 0, 0}, {255, 255, 255, 9}, {255, 255, 255, 9}},
      {"brightness 100", {0, 0, 100, 0, 0}, {64, 64, 64, 255}, {128, 128, 128, 255}},
      {"brightness -100", {0, 0, -100, 0, 0}, {128, 128, 128, 255}, {64, 64, 64, 255}},
      {"contrast -100 dark", {0, 0, 0, -100, 0}, {0, 128, 255, 3}, {96, 128, 159, 3}},
  };
  RecordingContext rec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto adjusted = adjust::adjust(one_pixel(c.before), c.values, kLimit, rec.context());
    ASSERT_TRUE(adjusted) << adjusted.error().text();
    // The comparison is exact, so a change in rounding or in the order of the steps can fail a
    // case.
    EXPECT_EQ(adjusted->picture.rgba, c.after);
    EXPECT_TRUE(adjusted->notes.empty());
  }
}

TEST(Adjust, ExtremesClampColourButNeverTouchAlpha) {
  RgbaRaster picture = numbered(256, 3);
  RecordingContext rec;
  // Everything up, everything down, and a mix that pulls the sliders against each other.
  for (const EditOp::Adjust& values :
       {EditOp::Adjust{100, 100, 100, 100, 100}, EditOp::Adjust{-100, -100, -100, -100, -100},
        EditOp::Adjust{100, -100, -100, 100, -100}}) {
    auto adjusted = adjust::adjust(picture, values, kLimit, rec.context());
    ASSERT_TRUE(adjusted);
    // Row 2 is expected to hold the alphas 255 down to 0, so the loop covers each possible alpha
    // once.
    for (std::uint32_t x = 0; x < 256; ++x) EXPECT_EQ(pixel(adjusted->picture, x, 2)[3], 255 - x);
  }
  // Everything pushed up: exposure ×4 then contrast ×4 drive the bright half to white.
  auto bright = adjust::adjust(one_pixel({200, 150, 255, 42}), {100, 0, 0, 100, 0}, kLimit, rec.context());
  ASSERT_TRUE(bright);
  EXPECT_EQ(bright->picture.rgba, (Bytes{255, 255, 255, 42}));
  // The opposite end: lowered exposure followed by raised contrast takes 10 and 40 below black,
  // where they must stop at 0 and not wrap round to bright values.
  auto dark = adjust::adjust(one_pixel({10, 40, 0, 42}), {-100, 0, 0, 100, 0}, kLimit, rec.context());
  ASSERT_TRUE(dark);
  EXPECT_EQ(dark->picture.rgba, (Bytes{0, 0, 0, 42}));
}

TEST(Adjust, AllZeroGivesAByteIdenticalCopyWithoutReports) {
  const RgbaRaster picture = numbered(70, 130);
  RecordingContext rec;
  rec.cancel = true;  // not even looked at
  // Negative zero counts as zero too. A test on the bits instead of the value would send this call
  // through the bands, where the cancel set above could end it.
  auto same = adjust::adjust(picture, {0, -0.0f, 0, 0, 0}, kLimit, rec.context());
  ASSERT_TRUE(same);
  EXPECT_EQ(same->picture.rgba, picture.rgba);
  EXPECT_TRUE(rec.reports().empty());
}

// Pins the order of the checks: values first, then size, and the size even when there is nothing
// to adjust.
TEST(Adjust, ValuesOutsideTheRangeAreRefusedBeforeTheSize) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  RecordingContext rec;
  const RgbaRaster picture = numbered(4, 4);
  // One bad value per slider. NaN is the delicate one: it compares false with both bounds, so a
  // test for "below -100 or above 100" would let it pass.
  for (const EditOp::Adjust& values :
       {EditOp::Adjust{100.5f, 0, 0, 0, 0}, EditOp::Adjust{0, -101, 0, 0, 0}, EditOp::Adjust{0, 0, nan, 0, 0},
        EditOp::Adjust{0, 0, 0, inf, 0}, EditOp::Adjust{0, 0, 0, 0, -inf}}) {
    // The limit of 1 is too small for these 16 pixels as well, so getting the range message shows
    // that the values are checked first.
    EXPECT_EQ(failure_text(adjust::adjust(picture, values, 1, rec.context())),
              "invalid edit: adjustments must be between -100 and 100");
  }
  // Both ends of the range are allowed, and so is a picture of exactly as many pixels as the
  // limit.
  ASSERT_TRUE(adjust::adjust(picture, {-100, 100, -100, 100, -100}, 16, rec.context()));
  // All zeros skip the adjusting but not the limit: 16 pixels against 15 are refused.
  EXPECT_EQ(adjust::adjust(picture, {0, 0, 0, 0, 0}, 15, rec.context()),
            std::unexpected(EditError::too_large(4, 4, 15)));
}

TEST(Adjust, BandsOfSixtyFourRowsReportEachWholePercent) {
  struct Case {
    std::uint32_t rows;
    std::vector<Report> reports;
  };
  // Progress counts bands, not rows: 100 rows make bands of 64 and 36, and the first one finished
  // reports 0.5 whichever it is. A picture without rows has no bands, so it succeeds without a
  // report.
  const Case cases[] = {
      {100, {{0.5f, "Adjust"}, {1.0f, "Adjust"}}},
      {64, {{1.0f, "Adjust"}}},
      {0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    RecordingContext rec;
    auto adjusted = adjust::adjust(numbered(3, c.rows), {0, 0, 10, 0, 0}, kLimit, rec.context());
    ASSERT_TRUE(adjusted);
    EXPECT_EQ(adjusted->picture.height, c.rows);
    auto got = rec.reports();
    // Bands may finish in a different order from run to run, so the reports are sorted before they
    // are compared.
    std::sort(got.begin(), got.end(),
              [](const Report& a, const Report& b) { return a.fraction < b.fraction; });
    EXPECT_EQ(got, c.reports);
  }
}

TEST(Adjust, ACancelBetweenBandsDropsThePicture) {
  RecordingContext rec;
  rec.cancel_at("Adjust");
  // 12800 rows make 200 bands, which leaves many still to run when the cancel comes. The result
  // must be the cancelled error and not a partly adjusted picture.
  EXPECT_EQ(adjust::adjust(numbered(8, 64 * 200), {0, 0, 0, 30, 0}, kLimit, rec.context()),
            std::unexpected(EditError::cancelled()));
}

}  // namespace
}  // namespace lv_edit
