// A window sized for a recording on a fake desktop of 1440 × 900 points: the display check, moving
// it onto the display, a size the application will not take, a position it will not take, full
// screen, and putting everything back.

#include "lv_capture/window_resize.hpp"

#include <gtest/gtest.h>

#include "fake_desktop.hpp"

namespace lv_capture::test {
namespace {

using Calls = std::vector<std::string>;

constexpr DisplayArea kDisplay{0, 0, 1440, 900};

class WindowResize : public ::testing::Test {
 protected:
  FakeDesktop desk;
  FakeTimer timer;
  WindowWatch watch() { return {desk, timer}; }
  std::expected<Resized, CaptureError> resize_to(std::uint32_t w, std::uint32_t h, double scale = 1) {
    return resize(watch(), desk, desk.info(), w, h, kDisplay, scale);
  }
};

TEST_F(WindowResize, ASizeBeyondTheDisplayFailsWithItsLimitInPixels) {
  auto r = resize_to(3000, 2000, 2);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "capture failed: 3000 × 2000 does not fit on the window's screen: at most 2880 × 1800 pixels");
  EXPECT_TRUE(desk.calls.empty());
}

TEST_F(WindowResize, HalfAPointTooLargeStillPassesAndIsAlignedWithTheEdge) {
  constexpr DisplayArea kNarrow{0, 0, 1439.5, 899.5};
  desk.frame = {200, 100, 640, 480};
  auto r = resize(watch(), desk, desk.info(), 1440, 900, kNarrow, 1);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(desk.frame, (Frame{0, 0, 1440, 900}));
  EXPECT_TRUE(r->exact);
  auto wider = resize(watch(), desk, desk.info(), 1441, 900, kNarrow, 1);
  ASSERT_FALSE(wider);
  EXPECT_EQ(wider.error().text(),
            "capture failed: 1441 × 900 does not fit on the window's screen: at most 1439 × 899 pixels");
}

TEST_F(WindowResize, AWindowNearTheRightEdgeIsMovedLeftThenResized) {
  desk.frame = {1000, 100, 300, 200};
  auto r = resize_to(800, 600);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(desk.calls, (Calls{"move 640,100", "size 800x600"}));
  EXPECT_EQ(desk.frame, (Frame{640, 100, 800, 600}));
  EXPECT_EQ(r->window, (WindowInfo{FakeDesktop::kId, 4242, "Editor", "notes.txt", 640, 100, 800, 600}));
  EXPECT_EQ(r->before, (WindowInfo{FakeDesktop::kId, 4242, "Editor", "notes.txt", 1000, 100, 300, 200}));
  EXPECT_TRUE(r->exact);
  EXPECT_FALSE(r->was_full_screen);

  desk.calls.clear();
  r->restore(watch(), desk);
  EXPECT_EQ(desk.calls, (Calls{"move 1000,100", "size 300x200"}));
  EXPECT_EQ(desk.frame, (Frame{1000, 100, 300, 200}));
}

TEST_F(WindowResize, ALargerMinimumSizeIsPlacedAgainForTheSizeTaken) {
  desk.frame = {700, 100, 300, 200};
  desk.min_w = 900;
  auto r = resize_to(600, 400);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_FALSE(r->exact);
  EXPECT_EQ(desk.calls, (Calls{"size 600x400", "move 540,100"}));
  EXPECT_EQ(desk.frame, (Frame{540, 100, 900, 400}));
}

TEST_F(WindowResize, AWindowThatWillNotMoveFailsAndIsPutBack) {
  desk.frame = {1000, 100, 300, 200};
  desk.ignores_position = true;
  auto r = resize_to(800, 600);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "capture failed: the window cannot be placed on its screen at this size");
  EXPECT_EQ(desk.frame, (Frame{1000, 100, 300, 200}));
}

TEST_F(WindowResize, AFullScreenWindowIsResizedWindowedAndRestoredIntoFullScreen) {
  ASSERT_TRUE(desk.set_full_screen(desk.info(), true));
  desk.calls.clear();
  auto r = resize_to(320, 240);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(r->was_full_screen);
  EXPECT_FALSE(desk.is_full_screen);
  EXPECT_EQ(desk.frame, (Frame{100, 80, 320, 240}));
  EXPECT_EQ(r->before.w, 640);

  desk.calls.clear();
  r->restore(watch(), desk);
  EXPECT_EQ(desk.calls, (Calls{"size 640x480", "full screen"}));
  EXPECT_TRUE(desk.is_full_screen);
  EXPECT_EQ(desk.windowed, (Frame{100, 80, 640, 480}));
}

TEST_F(WindowResize, AFullScreenWindowThatStaysFailsAndIsAskedBackIntoFullScreen) {
  ASSERT_TRUE(desk.set_full_screen(desk.info(), true));
  desk.keeps_full_screen = true;
  desk.calls.clear();
  auto r = resize_to(320, 240);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "capture failed: the window did not leave full screen");
  EXPECT_EQ(desk.calls, (Calls{"windowed", "full screen"}));
}

TEST_F(WindowResize, GoneWindowsFailAndAreNotRestored) {
  desk.gone = true;
  auto r = resize_to(320, 240);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "capture failed: the window is no longer on screen");

  desk.gone = false;
  auto done = resize_to(320, 240);
  ASSERT_TRUE(done);
  desk.gone = true;
  desk.calls.clear();
  done->restore(watch(), desk);
  EXPECT_TRUE(desk.calls.empty());
}

TEST_F(WindowResize, TheUsersChangesDuringTheRecordingAreUndoneToo) {
  auto r = resize_to(320, 240);
  ASSERT_TRUE(r);
  desk.frame = {5, 6, 700, 500};
  r->restore(watch(), desk);
  EXPECT_EQ(desk.frame, (Frame{100, 80, 640, 480}));
}

}  // namespace
}  // namespace lv_capture::test
