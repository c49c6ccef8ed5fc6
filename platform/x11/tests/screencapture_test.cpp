// lv-screencapture on one Xvfb monitor with openbox framing the windows: each mode gives a picture of
// the right size and content, Escape and empty drags give no file, and a cancel ends the helper.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "lv_capture/screenshot.hpp"
#include "lv_test/scratch_dir.hpp"
#include "lv_x11/screen_layout.hpp"
#include "x_scene.hpp"

namespace lv_x11::test {
namespace {

namespace fs = std::filesystem;
using End = lv_base::ChildOutcome::End;

constexpr Colour kRoot{64, 64, 64}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 200, 0};

class ScreenGrabHelper : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start_openbox(window_manager_); }
  static void TearDownTestSuite() { stop(window_manager_); }

  void SetUp() override {
    ASSERT_NE(scene.display(), nullptr) << "no X display";
    scene.paint_root(kRoot);
    window = scene.window(200, 150, 240, 160, kRed, kBlue, true);
    std::tie(x, y) = scene.origin(window);
  }

  fs::path out() const { return dir / "capture.png"; }
  Png picture() const {
    auto png = read_png(out());
    EXPECT_TRUE(png) << "no picture written";
    return png ? *png : Png{};
  }
  // The test window's client area (red left half, blue right half) with its top-left corner at (left, top).
  static void expect_test_window_at(const Png& png, int left, int top) {
    EXPECT_EQ(png.at(left, top), kRed);
    EXPECT_EQ(png.at(left + 119, top + 159), kRed);
    EXPECT_EQ(png.at(left + 120, top), kBlue);
    EXPECT_EQ(png.at(left + 239, top + 159), kBlue);
  }

  static inline pid_t window_manager_ = 0;
  Scene scene;
  Window window = 0;
  int x = 0, y = 0;
  lv_test::ScratchDir dir;
};

TEST_F(ScreenGrabHelper, TheMonitorAtItsSizeAndContent) {
  for (std::vector<std::string> choice : {std::vector<std::string>{"-m"}, {"-D", "1"}}) {
    std::vector<std::string> args{"-x"};
    args.insert(args.end(), choice.begin(), choice.end());
    args.push_back(out());
    const auto outcome = run(LV_SCREENCAPTURE, args);
    EXPECT_EQ(outcome.end, End::exited);
    EXPECT_EQ(outcome.status, 0);
    const Png png = picture();
    EXPECT_EQ(png.width, 1280);
    EXPECT_EQ(png.height, 800);
    EXPECT_EQ(png.at(0, 0), kRoot);
    expect_test_window_at(png, x, y);
    EXPECT_EQ(png.at(x + 260, y + 159), kRoot);  // beyond the frame
    fs::remove(out());
  }
  // There is no second monitor to shoot.
  const auto outcome = run(LV_SCREENCAPTURE, {"-x", "-D", "2", out()});
  EXPECT_EQ(outcome.status, 3);
  EXPECT_FALSE(fs::exists(out()));
}

TEST_F(ScreenGrabHelper, TheClickedWindowWithoutItsFrame) {
  auto helper = start_helper({"-x", "-i", "-W", "-o", out()});
  scene.wait_for_the_helper_to_grab();
  xdotool({"mousemove", std::to_string(x + 30), std::to_string(y + 30), "click", "1"});
  EXPECT_EQ(helper.get().status, 0);
  const Png png = picture();
  ASSERT_EQ(png.width, 240);
  ASSERT_EQ(png.height, 160);
  expect_test_window_at(png, 0, 0);
}

TEST_F(ScreenGrabHelper, EscapeGivesNoFile) {
  for (std::vector<std::string> mode : {std::vector<std::string>{"-i", "-W", "-o"}, {"-i", "-s"}}) {
    SCOPED_TRACE(mode.back());
    std::vector<std::string> args{"-x"};
    args.insert(args.end(), mode.begin(), mode.end());
    args.push_back(out());
    auto helper = start_helper(args);
    scene.wait_for_the_helper_to_grab();
    if (mode.back() == "-s") xdotool({"mousemove", "50", "50", "mousedown", "1", "mousemove", "90", "90"});
    xdotool({"key", "Escape"});
    if (mode.back() == "-s") xdotool({"mouseup", "1"});
    EXPECT_EQ(helper.get().status, 1);
    EXPECT_FALSE(fs::exists(out()));
    EXPECT_FALSE(scene.pointer_taken_by_another());
  }
}

// The drag runs over the screen as it was when the helper started: what changes meanwhile is not in
// the picture, and the rectangle is the dragged one, pixel for pixel.
TEST_F(ScreenGrabHelper, TheDraggedRectangleOfAStillScreen) {
  ASSERT_EQ(run(LV_SCREENCAPTURE, {"-x", "-m", (dir / "before.png").string()}).status, 0);
  const Png before = *read_png(dir / "before.png");
  auto helper = start_helper({"-x", "-i", "-s", out()});
  scene.wait_for_the_helper_to_grab();
  scene.window(x, y, 240, 160, kGreen, kGreen, false);  // covers the window, after the still was taken
  const int left = x - 50, top = y - 40;
  xdotool({"mousemove", std::to_string(left + 150), std::to_string(top + 90), "mousedown", "1", "mousemove",
           std::to_string(left + 10), std::to_string(top + 10), "mousemove", std::to_string(left),
           std::to_string(top), "mouseup", "1"});
  EXPECT_EQ(helper.get().status, 0);
  const Png png = picture();
  ASSERT_EQ(png.width, 150);
  ASSERT_EQ(png.height, 90);
  for (int row = 0; row < png.height; ++row) {
    for (int column = 0; column < png.width; ++column) {
      ASSERT_EQ(png.at(column, row), before.at(left + column, top + row)) << column << "," << row;
    }
  }
  EXPECT_EQ(png.at(0, 0), kRoot);
  EXPECT_EQ(png.at(149, 89), kRed);
}

TEST_F(ScreenGrabHelper, AnEmptyDragGivesNoFile) {
  auto helper = start_helper({"-x", "-i", "-s", out()});
  scene.wait_for_the_helper_to_grab();
  xdotool({"mousemove", "300", "300", "click", "1"});
  EXPECT_EQ(helper.get().status, 1);
  EXPECT_FALSE(fs::exists(out()));
}

TEST_F(ScreenGrabHelper, AWindowByIdEvenWhenCovered) {
  scene.window(x - 10, y - 10, 300, 200, kGreen, kGreen, true);
  ASSERT_EQ(run(LV_SCREENCAPTURE, {"-x", "-m", (dir / "screen.png").string()}).status, 0);
  EXPECT_EQ(read_png(dir / "screen.png")->at(x + 50, y + 50), kGreen);  // really covered

  const auto outcome = run(LV_SCREENCAPTURE, {"-x", "-o", "-l", std::to_string(window), out()});
  EXPECT_EQ(outcome.status, 0);
  const Png png = picture();
  ASSERT_EQ(png.width, 240);
  ASSERT_EQ(png.height, 160);
  expect_test_window_at(png, 0, 0);

  // A window that does not exist gives no file, and the helper survives the server's refusal.
  const auto gone = run(LV_SCREENCAPTURE, {"-x", "-o", "-l", "0x7ffffff", (dir / "gone.png").string()});
  EXPECT_EQ(gone.end, End::exited);
  EXPECT_EQ(gone.status, 3);
  EXPECT_FALSE(fs::exists(dir / "gone.png"));
}

TEST_F(ScreenGrabHelper, RefusesCommandLinesItDoesNotTake) {
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"-x"},
      {"-x", "-D", "0", "f.png"},
      {"-x", "-D", "1x", "f.png"},
      {"-x", "-i", "f.png"},
      {"-x", "-W", "-o", "f.png"},
      {"-x", "-m", "-i", "-s", "f.png"},
      {"-x", "-o", "-l", "zz", "f.png"},
      {"-x", "-m", "-q", "f.png"},
      {"-x", "-m", "-D"},
  };
  for (const auto& args : wrong) {
    const auto outcome = run(LV_SCREENCAPTURE, args);
    EXPECT_EQ(outcome.status, 2) << ::testing::PrintToString(args);
  }
}

// The output name is the app's fresh file: whatever already stands there is neither written through
// nor removed.
TEST_F(ScreenGrabHelper, LeavesAnExistingFileAlone) {
  { std::ofstream(out()) << "keep"; }
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  for (const fs::path& there : {out(), dir / "pipe"}) {
    EXPECT_EQ(run(LV_SCREENCAPTURE, {"-x", "-m", there}).status, 3) << there;
  }
  std::ifstream kept(out());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

// The whole road as the app takes it: the helper waits for a drag, a cancel ends it within a few
// polls, and the pointer is free again.
TEST_F(ScreenGrabHelper, ACancelEndsTheHelperQuickly) {
  std::atomic<bool> cancel = false;
  const lv_capture::ScreenshotTool tool{LV_SCREENCAPTURE, screen_layout};
  auto shot = std::async(std::launch::async, [&] { return lv_capture::capture(lv_capture::CaptureMode::region, cancel, tool); });
  scene.wait_for_the_helper_to_grab();
  const auto start = std::chrono::steady_clock::now();
  cancel = true;
  const auto result = shot.get();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::cout << "the helper ended " << took.count() << " ms after the cancel\n";
  EXPECT_LT(took, 5s);  // 50 ms polls; the bound only catches a cancel that is never seen
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, lv_capture::CaptureError::Kind::cancelled);
  EXPECT_FALSE(scene.pointer_taken_by_another());
}

TEST_F(ScreenGrabHelper, AScreenThroughTheAppsRoad) {
  std::atomic<bool> cancel = false;
  xdotool({"mousemove", "5", "5"});
  const auto shot = lv_capture::capture(lv_capture::CaptureMode::screen, cancel, {LV_SCREENCAPTURE, screen_layout});
  ASSERT_TRUE(shot && *shot) << (shot ? "nothing" : shot.error().text());
  EXPECT_EQ((*shot)->picture.width, 1280u);
  EXPECT_EQ((*shot)->picture.height, 800u);
  EXPECT_EQ((*shot)->display, (lv_capture::DisplayRect{0, 0, 1280, 800, true}));
  const std::size_t red = (std::size_t(y + 5) * 1280 + x + 5) * 4;
  EXPECT_EQ((std::vector<std::uint8_t>((*shot)->picture.rgba.begin() + red, (*shot)->picture.rgba.begin() + red + 4)),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

}  // namespace
}  // namespace lv_x11::test
