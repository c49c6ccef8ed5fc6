// Sized window capture on a fake desktop: the scale measured from the probe, the target size, the
// trimming of the final shot, the waits, full screen left and re-entered, and what is put back.

#include "lv_capture/sized_capture.hpp"

#include <gtest/gtest.h>

#include "fake_desktop.hpp"

namespace lv_capture::test {
namespace {

using Calls = std::vector<std::string>;

TEST(PixelScale, SnapsToQuartersAndStaysInRange) {
  struct Case {
    std::uint32_t probe;
    double window_width, scale;
  } const cases[] = {
      {199, 100, 2.0},   {197, 100, 1.97}, {200, 100, 2.0}, {900, 100, 8.0},  {20, 100, 0.25},
      {126, 100, 1.25},  {122, 100, 1.22}, {0, 100, 1.0},   {500, 0.5, 1.0},  {101, 100, 1.0},
      {1002, 501, 2.0},  {150, 100, 1.5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(pixel_scale(c.probe, c.window_width), c.scale) << c.probe << " px over " << c.window_width;
  }
}

TEST(TargetPoints, RoundsUpWithoutAddingAPointToExactDivisions) {
  struct Case {
    std::uint32_t pixels;
    double scale, points;
  } const cases[] = {{1001, 2, 501}, {1000, 2, 500}, {1001, 1, 1001}, {1, 8, 1}, {3, 1.5, 2}, {16384, 0.25, 65536}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(target_points(c.pixels, c.scale), c.points) << c.pixels << " @ " << c.scale;
}

Picture blank(std::uint32_t w, std::uint32_t h) {
  Picture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
    p.rgba[i] = std::uint8_t((i / 4) % w);      // column
    p.rgba[i + 1] = std::uint8_t((i / 4) / w);  // row
  }
  return p;
}

TEST(Fit, TrimsOnlyWithinTheTolerance) {
  struct Case {
    std::uint32_t w, h, tolerance;
    std::uint32_t out_w, out_h;
    bool exact;
  } const cases[] = {
      {100, 50, 2, 100, 50, true},   // exactly the size
      {102, 52, 2, 100, 50, true},   // within the tolerance: cut
      {103, 50, 2, 103, 50, false},  // wider by more
      {100, 53, 2, 100, 53, false},  // taller by more
      {99, 50, 8, 99, 50, false},    // one pixel narrower
      {100, 49, 8, 100, 49, false},  // one pixel shorter
  };
  for (const Case& c : cases) {
    const SizedShot shot = fit(blank(c.w, c.h), 100, 50, c.tolerance);
    EXPECT_EQ(shot.image.width, c.out_w) << c.w << "x" << c.h;
    EXPECT_EQ(shot.image.height, c.out_h) << c.w << "x" << c.h;
    EXPECT_EQ(shot.image.rgba.size(), std::size_t(c.out_w) * c.out_h * 4);
    EXPECT_EQ(shot.exact, c.exact) << c.w << "x" << c.h;
  }
  // The cut keeps the first columns and rows.
  const SizedShot cut = fit(blank(102, 52), 100, 50, 2);
  const std::size_t last = (std::size_t(49) * 100 + 99) * 4;
  EXPECT_EQ(cut.image.rgba[last], 99);
  EXPECT_EQ(cut.image.rgba[last + 1], 49);
}

class SizedCapture : public ::testing::Test {
 protected:
  FakeDesktop desk;
  FakeTimer timer;
  SizedCaptureKit kit() { return {{desk, timer}, desk, desk}; }
  std::expected<SizedShot, CaptureError> capture(std::uint32_t w, std::uint32_t h, bool restore) {
    return capture_with(kit(), desk.info(), w, h, restore);
  }
};

TEST_F(SizedCapture, AtScaleTwoResizesToHalfThePixelsAndTrimsTheExtraColumn) {
  desk.scale = 2;
  auto shot = capture(1001, 700, true);
  ASSERT_TRUE(shot) << shot.error().text();
  EXPECT_EQ(shot->image.width, 1001u);
  EXPECT_EQ(shot->image.height, 700u);
  EXPECT_TRUE(shot->exact);
  EXPECT_EQ(desk.calls, (Calls{"size 501x350", "size 640x480"}));
  EXPECT_EQ(desk.frame, (Frame{100, 80, 640, 480}));
  EXPECT_EQ(timer.slept, 350ms) << "the size came at once: only the rest";
}

TEST_F(SizedCapture, WithoutRestoreTheWindowKeepsItsNewSize) {
  auto shot = capture(300, 200, false);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(shot->exact);
  EXPECT_EQ(desk.calls, (Calls{"size 300x200"}));
  EXPECT_EQ(desk.frame, (Frame{100, 80, 300, 200}));
}

TEST_F(SizedCapture, AWindowTheWindowManagerMovedToKeepOnScreenIsMovedBack) {
  desk.keeps_on_screen = true;
  desk.frame = {1000, 80, 300, 200};
  ASSERT_TRUE(capture(1000, 200, true));
  EXPECT_EQ(desk.calls, (Calls{"size 1000x200", "move 1000,80", "size 300x200"}));
  EXPECT_EQ(desk.frame, (Frame{1000, 80, 300, 200}));
}

TEST_F(SizedCapture, AWindowOfTheRightSizeIsShotOnceAndNotTouched) {
  desk.frame.w = 640.3;
  auto shot = capture(640, 480, true);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(desk.calls.empty());
  EXPECT_EQ(desk.shots, 1);
  EXPECT_EQ(timer.slept, 0ms);
}

TEST_F(SizedCapture, SizesOutsideTheRangeFailBeforeAnythingHappens) {
  for (auto [w, h] : {std::pair{0u, 10u}, {10u, 0u}, {16385u, 10u}, {10u, 16385u}}) {
    auto shot = capture(w, h, true);
    ASSERT_FALSE(shot);
    EXPECT_EQ(shot.error().text(), "capture failed: the size must be between 1 and 16384 pixels");
  }
  EXPECT_EQ(desk.shots, 0);
  EXPECT_TRUE(check_sized_side(16384, 16384));
  EXPECT_TRUE(check_sized_side(1, 1));
}

TEST_F(SizedCapture, AWindowThatRefusesTheSizeIsShotAsItIsAfterTheWait) {
  desk.min_w = 500;
  auto shot = capture(300, 200, true);
  ASSERT_TRUE(shot);
  EXPECT_FALSE(shot->exact);
  EXPECT_EQ(shot->image.width, 500u);
  EXPECT_EQ(shot->image.height, 200u);
  EXPECT_EQ(timer.slept, 1500ms + 350ms);
  EXPECT_EQ(desk.frame, (Frame{100, 80, 640, 480}));
}

TEST_F(SizedCapture, AFullScreenWindowLeavesIsShotAndComesBack) {
  ASSERT_TRUE(desk.set_full_screen(desk.info(), true));
  desk.calls.clear();
  auto shot = capture(300, 200, true);
  ASSERT_TRUE(shot) << shot.error().text();
  EXPECT_TRUE(shot->exact);
  EXPECT_EQ(desk.calls, (Calls{"windowed", "size 300x200", "size 640x480", "full screen"}));
  EXPECT_TRUE(desk.is_full_screen);
  EXPECT_EQ(desk.windowed, (Frame{100, 80, 640, 480}));
}

TEST_F(SizedCapture, WithoutRestoreAFullScreenWindowStaysWindowedAtTheNewSize) {
  ASSERT_TRUE(desk.set_full_screen(desk.info(), true));
  desk.calls.clear();
  ASSERT_TRUE(capture(300, 200, false));
  EXPECT_EQ(desk.calls, (Calls{"windowed", "size 300x200"}));
  EXPECT_FALSE(desk.is_full_screen);
  EXPECT_EQ(desk.frame, (Frame{100, 80, 300, 200}));
}

TEST_F(SizedCapture, AWindowThatNeverLeavesFullScreenFailsAfterFourSecondsAndIsAskedBack) {
  ASSERT_TRUE(desk.set_full_screen(desk.info(), true));
  desk.keeps_full_screen = true;
  desk.calls.clear();
  auto shot = capture(300, 200, true);
  ASSERT_FALSE(shot);
  EXPECT_EQ(shot.error().text(), "capture failed: the window did not leave full screen");
  EXPECT_EQ(timer.slept, 4000ms);
  EXPECT_EQ(desk.calls, (Calls{"windowed", "full screen"}));
  EXPECT_EQ(desk.shots, 0);
}

TEST_F(SizedCapture, LeavingFullScreenWaitsUntilTheSizeHoldsOverTwoReadings) {
  const WindowInfo in_full_screen = {FakeDesktop::kId, 4242, "Editor", "notes.txt", 0, 0, 1440, 900};
  desk.readings = {{0, 0, 1440, 900}, {50, 40, 1000, 700}, {100, 80, 640, 480}, {100, 80, 640, 480}};
  auto out = left_full_screen({desk, timer}, in_full_screen);
  ASSERT_TRUE(out);
  EXPECT_EQ(timer.slept, 4 * 100ms + 350ms);
  EXPECT_EQ(out->w, 640);
  EXPECT_EQ(out->title, "notes.txt");
}

TEST_F(SizedCapture, AWindowThatIsGoneOrGoesDuringTheWaitFails) {
  desk.gone = true;
  auto before = capture(300, 200, true);
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error().text(), "capture failed: the window is no longer on screen");

  desk.gone = false;
  desk.gone_after_first_shot = true;
  auto during = capture(300, 200, true);
  ASSERT_FALSE(during);
  EXPECT_EQ(during.error().text(), "capture failed: the window is no longer on screen");
  EXPECT_EQ(desk.calls, (Calls{"size 300x200"})) << "nothing left to restore";
}

}  // namespace
}  // namespace lv_capture::test
