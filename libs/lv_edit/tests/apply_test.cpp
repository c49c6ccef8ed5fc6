// The dispatcher: the cancel flag first, clear, and the pixel limit.

#include "lv_edit/apply.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "pictures.hpp"

namespace lv_edit {
namespace {

using testing::numbered;

// GoogleTest builds a new fixture for every test, so the flag starts clear and the report count at
// zero each time.
class Apply : public ::testing::Test {
 protected:
  EditResult run(const RgbaRaster& picture, EditOp op, std::uint64_t limit = 268'435'456) {
    return apply(picture, op, limit, context);
  }
  std::atomic<bool> cancel{false};
  int reports = 0;
  // Declared after the flag because members are initialised in declaration order and the context
  // is built from it. A test that sets the flag later is seen through this same context.
  EditContext context{[this](float, std::string_view) { ++reports; }, cancel};
};

// With a limit of 0, a resize to nothing and a crop far outside the 3 × 2 picture, these
// operations have other reasons to fail. Getting "cancelled" from each shows that the flag is read
// before any of those checks.
TEST_F(Apply, ASetFlagCancelsBeforeAnythingElse) {
  cancel = true;
  const RgbaRaster picture = numbered(3, 2);
  for (const EditOp& op : {EditOp{EditOp::Clear{}}, EditOp{EditOp::Rotate{0}}, EditOp{EditOp::Resize{0, 0}},
                           EditOp{EditOp::Crop{{100, 100, 1, 1}}}}) {
    SCOPED_TRACE(op.name());
    EXPECT_EQ(run(picture, op, 0), std::unexpected(EditError::cancelled()));
  }
  EXPECT_EQ(reports, 0);
}

// The limit of 1 is below the 15 pixels of the result, yet clearing succeeds.
TEST_F(Apply, ClearMakesTransparentBlackOfTheSameSizeWhateverTheLimit) {
  const RgbaRaster picture = numbered(5, 3);
  auto cleared = run(picture, EditOp{EditOp::Clear{}}, 1);
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->picture.width, 5u);
  EXPECT_EQ(cleared->picture.height, 3u);
  EXPECT_EQ(cleared->picture.rgba, std::vector<std::uint8_t>(5 * 3 * 4, 0));
  EXPECT_TRUE(cleared->notes.empty());
  EXPECT_EQ(picture.rgba, numbered(5, 3).rgba);  // the input is left alone
}

TEST_F(Apply, AResultAtTheLimitPassesAndOnePixelLessFails) {
  const RgbaRaster picture = numbered(67, 130);
  struct Case {
    EditOp op;
    std::uint64_t width, height;
  };
  // The sizes are those of the results: a quarter turn swaps the sides, and Extend adds 1 + 3
  // columns and 2 + 4 rows, so 67 × 130 becomes 71 × 136. The crop passes at 1,200 pixels although
  // its source has 8,710.
  const Case cases[] = {
      {{EditOp::Rotate{1}}, 130, 67},
      {{EditOp::Rotate{2}}, 67, 130},
      {{EditOp::Flip{FlipAxis::vertical}}, 67, 130},
      {{EditOp::Crop{{10, 20, 30, 40}}}, 30, 40},
      {{EditOp::Extend{1, 2, 3, 4}}, 71, 136},
      {{EditOp::RedEye{{{5, 5, 3}}}}, 67, 130},
      {{EditOp::RemoveBackground{RemoveBackgroundMethod::flat}}, 67, 130},
      {{EditOp::Adjust{0, 0, 0, 0, 10}}, 67, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op.name());
    const std::uint64_t limit = c.width * c.height;
    auto fits = run(picture, c.op, limit);
    ASSERT_TRUE(fits) << fits.error().text();
    EXPECT_EQ(fits->picture.pixel_count(), limit);
    EXPECT_EQ(run(picture, c.op, limit - 1),
              std::unexpected(EditError::too_large(c.width, c.height, limit - 1)));
  }
}

// This holds where no subject mask back end is available; a system that has one would need another
// expectation.
TEST(BackgroundMethods, OnlyTheFlatMethodIsOffered) {
  EXPECT_EQ(background_methods(), std::vector<RemoveBackgroundMethod>{RemoveBackgroundMethod::flat});
}

}  // namespace
}  // namespace lv_edit
