// The geometry of the in-process recorder's frames: even sizes, the pointer's place and size, and where
// the studio's blur boxes fall.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lv_record/frame_rules.hpp"
#include "lv_record/screen_stream.hpp"

namespace lv_record {
namespace {

TEST(FrameRules, SizesAreRoundedThenMadeEvenAndAtLeastTwoByTwo) {
  struct Case {
    double w, h;
    FrameSize even;
  };
  const Case cases[] = {
      {1512.5, 982.5, {1512, 982}},  // 1513 and 983 lose their last column and row
      {1920, 1080, {1920, 1080}},
      {1511.4, 3, {1510, 2}},
      {0.4, 1, {2, 2}},
      {-50, std::numeric_limits<double>::quiet_NaN(), {2, 2}},
      {1e12, 20000, {8192, 8192}},
  };
  for (const Case& c : cases) EXPECT_EQ(even_frame(c.w, c.h), c.even) << c.w << " by " << c.h;
}

TEST(FrameRules, TheGrabbedAreaHasARoundedCornerAndAnEvenSize) {
  EXPECT_EQ(grabbed_area({10.5, -0.5, 1512.5, 1080}), (PixelBox{11, -1, 1512, 1080}));
  EXPECT_EQ(grabbed_area({1440, 0, 2560, 1441}), (PixelBox{1440, 0, 2560, 1440}));
}

TEST(FrameRules, ABigPointerIsThreeTimesTheStandardSizeUnlessTheUsersIsLarger) {
  struct Case {
    std::optional<double> standard, current;
    double scale;
  };
  const Case cases[] = {
      {24, 24, 3.0},
      {24, 48, 1.5},                        // the user's pointer is already twice the standard
      {24, 96, 1.0},                        // and larger than a big one: kept as it is
      {std::nullopt, 24, 3.0},              // unknown sizes: three times what is drawn
      {24, 0, 3.0},
      {std::numeric_limits<double>::infinity(), 24, 3.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(big_pointer_scale(c.standard, c.current), c.scale)
        << c.standard.value_or(-1) << " / " << c.current.value_or(-1);
}

TEST(FrameRules, ThePointerLandsByItsHotSpotAndIsClippedToTheFrame) {
  struct Case {
    double x, y;
    double scale;
    PixelBox box;
    std::optional<PixelBox> shown;
  };
  // A 24 by 24 picture whose hot spot is 4 across and 2 down, on a 640 by 480 frame.
  const Case cases[] = {
      {100, 50, 1, {96, 48, 24, 24}, PixelBox{96, 48, 24, 24}},
      {100, 50, 3, {88, 44, 72, 72}, PixelBox{88, 44, 72, 72}},
      {2, 1, 1, {-2, -1, 24, 24}, PixelBox{0, 0, 22, 23}},
      {630, 470, 3, {618, 464, 72, 72}, PixelBox{618, 464, 22, 16}},
      {-30, 10, 1, {-34, 8, 24, 24}, std::nullopt},  // off the frame's left side
      {700, 10, 1, {696, 8, 24, 24}, std::nullopt},
  };
  for (const Case& c : cases) {
    const PixelBox box = pointer_box(c.x, c.y, 24, 24, 4, 2, c.scale);
    EXPECT_EQ(box, c.box) << c.x << "," << c.y << " x" << c.scale;
    EXPECT_EQ(clip(box, {640, 480}), c.shown) << c.x << "," << c.y << " x" << c.scale;
  }
}

TEST(FrameRules, BlurBoxesAreScaledPlacedGrownToWholePixelsAndClipped) {
  struct Case {
    Rect css;
    double origin_x, origin_y, scale;
    std::optional<PixelBox> box;
  };
  const Case cases[] = {
      {{10, 20, 100, 50}, 0, 0, 2, PixelBox{20, 40, 200, 100}},
      {{10, 20, 100, 50}, 100, 70, 1, PixelBox{110, 90, 100, 50}},  // the layer over a region of the frame
      {{0.5, 0.5, 1, 1}, 0, 0, 1, PixelBox{0, 0, 2, 2}},            // a covered part pixel is covered
      {{-20, 400, 100, 200}, 0, 0, 1, PixelBox{0, 400, 80, 80}},    // cut at the frame's edges
      {{10, 10, 0, 50}, 0, 0, 1, std::nullopt},
      {{700, 10, 50, 50}, 0, 0, 1, std::nullopt},
      {{10, 10, 1e300, 1e300}, 0, 0, 2, PixelBox{20, 20, 620, 460}},
      {{10, 10, 20, 20}, 0, 0, std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {{10, 10, 20, 20}, 0, 0, 0.01, PixelBox{1, 1, 2, 2}},  // scales below 0.1 count as 0.1
  };
  for (const Case& c : cases)
    EXPECT_EQ(blur_in_frame(c.css, c.origin_x, c.origin_y, c.scale, {640, 480}), c.box)
        << c.css.x << "," << c.css.y << " " << c.css.w << "x" << c.css.h << " at " << c.origin_x << " x" << c.scale;
}

TEST(FrameRules, ChangedRowsAreConvertedOnEvenRowsWithTheBlurBoxesTheyTouch) {
  const PixelBox boxes[] = {{100, 100, 400, 300}, {0, 395, 50, 11}, {1200, 600, 500, 300}};
  struct Case {
    const char* what;
    Rows drawn;
    Rows converted;
  };
  const Case cases[] = {
      {"clear of the boxes", {500, 32}, {500, 32}},
      {"odd edges", {501, 31}, {500, 32}},
      {"into a box", {890, 20}, {600, 310}},
      {"a box that reaches another", {99, 2}, {98, 308}},
      {"the last row", {1079, 1}, {1078, 2}},
      {"nothing", {200, 0}, {}},
      {"beyond the frame", {1070, 50}, {1070, 10}},
      {"wholly beyond it", {2000, 10}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(rows_to_convert(c.drawn, boxes, 1080), c.converted) << c.what;
}

}  // namespace
}  // namespace lv_record
