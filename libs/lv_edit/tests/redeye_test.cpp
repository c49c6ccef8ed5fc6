// Red-eye removal: the circle checks, finding the pupil, its soft edge, and the notes.

#include "lv_edit/redeye.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "edit_reports.hpp"
#include "pictures.hpp"

namespace lv_edit {
namespace {

using testing::failure_text;
using testing::kLimit;
using testing::pixel;
using testing::RecordingContext;
using testing::Rgba;
using testing::solid;
using Bytes = std::vector<std::uint8_t>;

void paint(RgbaRaster& picture, std::uint32_t x, std::uint32_t y, const Bytes& colour) {
  std::copy(colour.begin(), colour.end(), picture.rgba.begin() + (std::size_t{y} * picture.width + x) * 4);
}

// Skin (redness 50, never red enough) with a red pupil of radius 4 around (20, 20).
RgbaRaster eye() {
  RgbaRaster picture = solid(40, 40, {200, 150, 120, 255});
  for (std::uint32_t y = 0; y < 40; ++y)
    for (std::uint32_t x = 0; x < 40; ++x)
      if ((x + 0.5 - 20) * (x + 0.5 - 20) + (y + 0.5 - 20) * (y + 0.5 - 20) <= 16)
        paint(picture, x, y, {200, 30, 30, 255});
  return picture;
}

EditResult run(const RgbaRaster& picture, const std::vector<RedEye>& eyes, std::uint64_t limit = kLimit) {
  RecordingContext rec;
  auto result = redeye::red_eye(picture, eyes, limit, rec.context());
  EXPECT_TRUE(rec.reports().empty());
  return result;
}

TEST(RedEye, ThePupilIsDarkenedAndTheSkinKept) {
  const RgbaRaster picture = eye();
  auto fixed = run(picture, {{20, 20, 10}});
  ASSERT_TRUE(fixed) << fixed.error().text();
  EXPECT_TRUE(fixed->notes.empty());
  EXPECT_EQ(pixel(fixed->picture, 20, 20), (Bytes{26, 26, 26, 255}));  // (30 + 30) × 0.5 × 0.85 = 25.5
  EXPECT_EQ(pixel(fixed->picture, 17, 20), (Bytes{26, 26, 26, 255}));
  // The soft edge reaches three pixels beyond the pupil; skin further out is left as it was.
  int changed = 0;
  for (std::uint32_t y = 0; y < 40; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      const double dx = x + 0.5 - 20, dy = y + 0.5 - 20;
      const bool same = pixel(fixed->picture, x, y) == pixel(picture, x, y);
      if (dx * dx + dy * dy > 9 * 9) {
        EXPECT_TRUE(same) << x << "," << y;
      }
      changed += same ? 0 : 1;
    }
  }
  EXPECT_GT(changed, 100);
}

TEST(RedEye, AStraightPatchEdgeFadesOverThreePixels) {
  // Left half red (redness 100, threshold 64), right half grey; the circle straddles the edge.
  RgbaRaster picture = solid(40, 30, {90, 90, 90, 200});
  for (std::uint32_t y = 0; y < 30; ++y)
    for (std::uint32_t x = 0; x < 20; ++x) paint(picture, x, y, {200, 100, 60, 200});
  auto fixed = run(picture, {{20, 15, 12}});
  ASSERT_TRUE(fixed);
  EXPECT_EQ(pixel(fixed->picture, 18, 15), (Bytes{68, 85, 51, 200}));  // weight 1
  EXPECT_EQ(pixel(fixed->picture, 19, 15), (Bytes{83, 87, 52, 200}));  // 8/9, the patch's outermost pixel
  EXPECT_EQ(pixel(fixed->picture, 20, 15), (Bytes{81, 81, 81, 200}));  // 2/3, first pixel outside
  EXPECT_EQ(pixel(fixed->picture, 23, 15), (Bytes{90, 90, 90, 200}));  // beyond the soft edge
  // Red outside the circle is never changed, even where the soft edge reaches it, and plays no part in
  // the patch: the circle's pixels come out as if it were grey.
  EXPECT_EQ(pixel(fixed->picture, 7, 15), (Bytes{200, 100, 60, 200}));
  auto in_circle = [](std::uint32_t x, std::uint32_t y) {
    return (x + 0.5 - 20) * (x + 0.5 - 20) + (y + 0.5 - 15) * (y + 0.5 - 15) <= 144;
  };
  RgbaRaster only_inside = picture;
  for (std::uint32_t y = 0; y < 30; ++y) {
    for (std::uint32_t x = 0; x < 20; ++x) {
      if (!in_circle(x, y)) paint(only_inside, x, y, {90, 90, 90, 200});
    }
  }
  auto alike = run(only_inside, {{20, 15, 12}});
  ASSERT_TRUE(alike);
  for (std::uint32_t y = 0; y < 30; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      if (in_circle(x, y)) {
        EXPECT_EQ(pixel(fixed->picture, x, y), pixel(alike->picture, x, y)) << x << "," << y;
      }
    }
  }
}

TEST(RedEye, OnlyTheRedPatchNearestTheCentreIsCorrected) {
  RgbaRaster picture = solid(30, 30, {90, 90, 90, 255});
  const Bytes red{220, 40, 40, 255};
  for (std::uint32_t y = 14; y < 16; ++y) {
    for (std::uint32_t x : {5u, 6u, 20u, 21u}) paint(picture, x, y, red);
  }
  auto fixed = run(picture, {{15, 15, 14}});
  ASSERT_TRUE(fixed);
  EXPECT_EQ(pixel(fixed->picture, 5, 14), red);   // 8.5 from the centre
  EXPECT_NE(pixel(fixed->picture, 20, 14), red);  // 5.5 from the centre
  // Equally near: the patch met first in row order wins.
  auto tie = run(picture, {{13.5, 15, 14}});
  ASSERT_TRUE(tie);
  EXPECT_NE(pixel(tie->picture, 6, 14), red);
  EXPECT_EQ(pixel(tie->picture, 20, 14), red);
}

TEST(RedEye, APeakBelowSixtyFourIsNoRedEye) {
  struct Case {
    Rgba colour;
    bool found;
  };
  for (const Case& c : {Case{{163, 100, 90, 255}, false}, Case{{164, 100, 90, 255}, true}}) {
    const RgbaRaster picture = solid(5, 5, c.colour);
    auto fixed = run(picture, {{2.5, 2.5, 1}});
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->picture.rgba != picture.rgba, c.found);
    EXPECT_EQ(fixed->notes,
              c.found ? std::vector<std::string>{} : std::vector<std::string>{"no red-eye found"});
  }
}

TEST(RedEye, HalfThePeakDecidesWhatIsRed) {
  // Peak 180, threshold 90: a pixel of redness 89 beside the patch stays out of it.
  RgbaRaster picture = solid(20, 20, {0, 0, 0, 255});
  for (std::uint32_t x = 8; x < 11; ++x) paint(picture, x, 10, {200, 20, 20, 255});
  paint(picture, 11, 10, {109, 20, 20, 255});
  paint(picture, 7, 10, {110, 20, 20, 255});
  auto fixed = run(picture, {{10, 10.5, 2.9}});
  ASSERT_TRUE(fixed);
  // The patch is x 7 to 10: its end gets weight 56/81, the pixel beside it only 42/81.
  EXPECT_EQ(pixel(fixed->picture, 7, 10), (Bytes{46, 18, 18, 255}));
  EXPECT_EQ(pixel(fixed->picture, 11, 10), (Bytes{61, 18, 18, 255}));
}

TEST(RedEye, NotesCountTheCirclesWithoutRed) {
  // Three red spots far apart on grey.
  RgbaRaster picture = solid(60, 20, {90, 90, 90, 255});
  for (std::uint32_t spot : {8u, 28u, 48u})
    for (std::uint32_t y = 8; y < 11; ++y)
      for (std::uint32_t x = spot; x < spot + 3; ++x) paint(picture, x, y, {230, 40, 40, 255});
  const RedEye hit{9.5, 9.5, 4}, miss{20, 10, 3}, outside{-50, 80, 10};
  struct Case {
    std::vector<RedEye> eyes;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {{}, {"no red-eye found"}},
      {{hit, miss, outside}, {"no red-eye found in 2 of 3 circles"}},
      {{miss, outside, miss}, {"no red-eye found"}},
      {{hit, {29.5, 9.5, 4}, {49.5, 9.5, 4}}, {}},
  };
  for (const Case& c : cases) {
    auto fixed = run(picture, c.eyes);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->notes, c.notes);
  }
  EXPECT_EQ(run(RgbaRaster{0, 7, {}}, {hit})->notes, std::vector<std::string>{"no red-eye found"});
}

TEST(RedEye, BadCirclesFailTheWholeEdit) {
  const RgbaRaster picture = eye();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const RedEye& bad : {RedEye{1, 1, 0}, RedEye{1, 1, -2}, RedEye{nan, 1, 2}, RedEye{1, inf, 2},
                            RedEye{1, 1, inf}, RedEye{1, 1, nan}}) {
    EXPECT_EQ(failure_text(run(picture, {{20, 20, 10}, bad})),
              "invalid edit: red-eye circles need finite coordinates and a positive radius");
  }
  EXPECT_TRUE(run(picture, std::vector<RedEye>(64, {20, 20, 10})));
  EXPECT_EQ(failure_text(run(picture, std::vector<RedEye>(65, {20, 20, 10}))),
            "invalid edit: at most 64 red-eye circles per edit (got 65)");
  // The size comes first.
  EXPECT_EQ(run(picture, std::vector<RedEye>(65, {nan, 0, 0}), 1599),
            std::unexpected(EditError::too_large(40, 40, 1599)));
  EXPECT_TRUE(run(picture, {{20, 20, 10}}, 1600));
}

TEST(RedEye, FarAndHugeCirclesAreClampedBeforeTheyAreMeasured) {
  // Centres are held within ±1e9 and radii to 1e9, so a circle far off with an enormous radius reaches
  // the picture only where the clamped circle would.
  struct Case {
    RedEye circle;
    bool found;
  };
  const Case cases[] = {
      {{20, 20, 1e12}, true},
      {{1e300, 20, 1e300}, true},       // centre (1e9, 20), radius 1e9: touches column 0
      {{1e300, -1e300, 1e300}, false},  // centre (1e9, -1e9): its edge passes far from the corner
      {{-1e300, 20, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.circle.x);
    auto fixed = run(eye(), {c.circle});
    ASSERT_TRUE(fixed);
    EXPECT_EQ(pixel(fixed->picture, 20, 20), (c.found ? Bytes{26, 26, 26, 255} : Bytes{200, 30, 30, 255}));
  }
}

TEST(RedEye, ACancelBeforeACircleDropsTheWork) {
  RecordingContext rec;
  rec.cancel = true;
  EXPECT_EQ(redeye::red_eye(eye(), std::vector<RedEye>{{20, 20, 10}}, kLimit, rec.context()),
            std::unexpected(EditError::cancelled()));
}

}  // namespace
}  // namespace lv_edit
