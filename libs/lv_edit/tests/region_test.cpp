// Edits limited to a selection: snapping, the inscribed ellipse, cut-edit-paste and the mask.

#include "lv_edit/region.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "pictures.hpp"

namespace lv_edit::region {
namespace {

using testing::kLimit;
using testing::numbered;
using testing::pixel;

// Follows a limited edit from its geometry to the finished picture. A selection in doubles is
// snapped to a pixel rectangle, the operation runs on that block alone, and the result goes back
// through a rectangle or an inscribed ellipse. The ellipse is first pinned as drawn rows; a later
// test then uses the same predicate to work out which pixels should have changed, so a failure in
// the drawn rows should be looked at first. The remaining tests cover refusals, masking a picture
// in place and reading the shape from JSON.
TEST(SnapRegion, GrowsToWholePixelsAndCutsToThePicture) {
  struct Case {
    Rect selection;
    PixelRect snapped;
  };
  // The low edge rounds down and the high edge up: 10.2 to 13.3 becomes columns 10 to 13, and 5.7
  // to 7.7 becomes rows 5 to 7. A negative width runs leftwards, so 20 with -10 covers 10 to 19.
  // Zero width at 5.5 still touches pixel 5, because the two roundings give 5 and 6.
  const Case cases[] = {
      {{10.2, 5.7, 3.1, 2.0}, {10, 5, 4, 3}}, {{20, 0, -10, 5}, {10, 0, 10, 5}},
      {{95, 95, 10, 10}, {95, 95, 5, 5}},     {{5.5, 0, 0, 1}, {5, 0, 1, 1}},
      {{-5, -5, 6, 6}, {0, 0, 1, 1}},         {{0, 0, 100, 100}, {0, 0, 100, 100}},
  };
  for (const Case& c : cases) {
    auto snapped = snap_region(100, 100, c.selection);
    ASSERT_TRUE(snapped) << snapped.error().text();
    EXPECT_EQ(*snapped, c.snapped);
  }
}

TEST(SnapRegion, RefusesSelectionsThatCoverNothingOrAreNotFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Rect selection;
    const char* message;
  };
  // Zero width at a whole coordinate is empty, since 5 rounds to 5 both ways, unlike 5.5 in the
  // test above. A selection starting at or past the far side has nothing left after the cut.
  const Case cases[] = {
      {{105, 0, 10, 10}, "region is empty"},     {{5, 0, 0, 10}, "region is empty"},
      {{0, 100, 10, 3}, "region is empty"},      {{0, 0, nan, 10}, "region is not finite"},
      {{0, 0, 10, inf}, "region is not finite"}, {{-inf, 0, 1, 1}, "region is not finite"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snap_region(100, 100, c.selection), std::unexpected(EditError::invalid(c.message)));
  }
}

// Which pixels of a w × h block the inscribed ellipse holds, row by row.
std::vector<std::string> ellipse_rows(std::uint32_t w, std::uint32_t h) {
  std::vector<std::string> rows;
  for (std::uint32_t y = 0; y < h; ++y) {
    std::string row;
    for (std::uint32_t x = 0; x < w; ++x) row += inside_ellipse(x, y, w, h) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(InscribedEllipse, TestsPixelCentres) {
  using Rows = std::vector<std::string>;
  EXPECT_EQ(ellipse_rows(1, 1), Rows({"#"}));
  EXPECT_EQ(ellipse_rows(2, 2), Rows({"##", "##"}));
  EXPECT_EQ(ellipse_rows(3, 3), Rows({"###", "###", "###"}));
  // The corner pixel's centre lies 1.5 from the middle on both axes with radius 2, and 0.75² +
  // 0.75² = 1.125 is outside. In the 3 x 3 block it is 1 of 1.5, which sums to 0.89, so that
  // corner stays.
  EXPECT_EQ(ellipse_rows(4, 4), Rows({".##.", "####", "####", ".##."}));
  EXPECT_EQ(ellipse_rows(6, 2), Rows({"######", "######"}));
  EXPECT_EQ(ellipse_rows(8, 4), Rows({".######.", "########", "########", ".######."}));
  EXPECT_EQ(ellipse_rows(7, 5), Rows({".#####.", "#######", "#######", "#######", ".#####."}));
  EXPECT_EQ(ellipse_rows(9, 1), Rows({"#########"}));
}

// Shares one picture, cancel flag and context among the tests below. The context watches the flag
// itself, so a test can set it after the fixture is built; the flag is therefore declared before
// the context. GoogleTest builds a new fixture for each test, so a set flag does not carry over.
class RegionEdit : public ::testing::Test {
 protected:
  EditResult run(const EditOp& op, const Rect& selection, RegionShape shape) {
    return apply_region_shaped(picture, op, selection, shape, kLimit, context);
  }
  RgbaRaster picture = numbered(10, 8);
  std::atomic<bool> cancel{false};
  EditContext context{[](float, std::string_view) {}, cancel};
};

TEST_F(RegionEdit, ClearInsideAnEllipseLeavesTheRestAlone) {
  auto out = run(EditOp{EditOp::Clear{}}, {2, 1, 4, 4}, RegionShape::ellipse);
  ASSERT_TRUE(out) << out.error().text();
  ASSERT_EQ(out->picture.width, 10u);
  ASSERT_EQ(out->picture.height, 8u);
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 10; ++x) {
      const bool in_block = x >= 2 && x < 6 && y >= 1 && y < 5;
      // The ellipse is measured within the block, so picture pixel (2, 1) is asked about as (0,
      // 0). The block's four corner pixels must survive the clear.
      const bool cleared = in_block && inside_ellipse(x - 2, y - 1, 4, 4);
      EXPECT_EQ(pixel(out->picture, x, y), cleared ? std::vector<std::uint8_t>(4, 0) : pixel(picture, x, y))
          << x << "," << y;
    }
  }
}

TEST_F(RegionEdit, ARectangleTakesTheWholeEditedBlock) {
  auto out =
      run(EditOp{EditOp::Flip{FlipAxis::horizontal}}, {3.5, 2, -2, 2}, RegionShape::rect);  // columns 1-3
  ASSERT_TRUE(out) << out.error().text();
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 10; ++x) {
      const bool in_block = x >= 1 && x < 4 && y >= 2 && y < 4;
      // The selection spans 1.5 to 3.5, which snaps to columns 1 to 3. Mirroring within them sends
      // x to 1 + 3 - x, so 1 and 3 swap and 2 stays.
      EXPECT_EQ(pixel(out->picture, x, y), pixel(picture, in_block ? 4 - x : x, y)) << x << "," << y;
    }
  }
}

TEST_F(RegionEdit, OnlyEditsThatKeepTheCutOutsSizeCanBeLimited) {
  // A quarter turn swaps the sides, which a square cut-out does not notice; the 4 x 3 block below
  // would come back as 3 x 4.
  ASSERT_TRUE(run(EditOp{EditOp::Rotate{1}}, {0, 0, 3, 3}, RegionShape::ellipse));
  const auto refused = std::unexpected(
      EditError::invalid("this edit changes the picture size and cannot be limited to a selection"));
  EXPECT_EQ(run(EditOp{EditOp::Rotate{1}}, {0, 0, 4, 3}, RegionShape::rect), refused);
  // This crop changes only the height and the next only the width, so both sides have to be
  // compared.
  EXPECT_EQ(run(EditOp{EditOp::Crop{{0, 0, 4, 1}}}, {0, 0, 4, 3}, RegionShape::rect), refused);
  EXPECT_EQ(run(EditOp{EditOp::Crop{{0, 0, 1, 3}}}, {0, 0, 4, 3}, RegionShape::rect), refused);
  // The operation's own errors, and the snapping's, come through unchanged.
  EXPECT_EQ(run(EditOp{EditOp::Rotate{7}}, {0, 0, 3, 3}, RegionShape::rect),
            std::unexpected(EditError::invalid("quarterTurns must be 1, 2 or 3 (got 7)")));
  EXPECT_EQ(run(EditOp{EditOp::Clear{}}, {20, 0, 3, 3}, RegionShape::rect),
            std::unexpected(EditError::invalid("region is empty")));
  // Set last, because the flag stays on and would cancel any later run in this test.
  cancel = true;
  EXPECT_EQ(run(EditOp{EditOp::Clear{}}, {0, 0, 3, 3}, RegionShape::rect),
            std::unexpected(EditError::cancelled()));
}

TEST(MaskToShape, AnEllipseClearsTheCornersOnly) {
  RgbaRaster picture = numbered(4, 4);
  mask_to_shape(picture, RegionShape::ellipse);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      const bool corner = (x == 0 || x == 3) && (y == 0 || y == 3);
      EXPECT_EQ(pixel(picture, x, y), corner ? std::vector<std::uint8_t>(4, 0) : pixel(numbered(4, 4), x, y));
    }
  }
  RgbaRaster untouched = numbered(4, 4);
  mask_to_shape(untouched, RegionShape::rect);
  EXPECT_EQ(untouched.rgba, numbered(4, 4).rgba);
  // No columns means no bytes, whatever the height, so the mask has nothing it may write to.
  RgbaRaster empty{0, 5, {}};
  mask_to_shape(empty, RegionShape::ellipse);
  EXPECT_TRUE(empty.rgba.empty());
}

TEST(RegionShapeJson, ReadsTheNameOrAOneKeyMap) {
  auto read = [](const char* text) {
    RegionShape shape{};
    // The parse result is dereferenced unchecked, so the texts passed in must be valid JSON; only
    // the shape itself may be wrong.
    auto status = read_json(*lv_base::json::parse_strict(text), shape, {});
    return status ? std::string(shape == RegionShape::rect ? "rect" : "ellipse") : status.error().message;
  };
  EXPECT_EQ(read(R"("ellipse")"), "ellipse");
  EXPECT_EQ(read(R"({"rect":null})"), "rect");
  EXPECT_EQ(read(R"("circle")"), "unknown variant `circle`, expected `rect` or `ellipse`");
}

}  // namespace
}  // namespace lv_edit::region
