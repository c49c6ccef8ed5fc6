// Screenshots on three RandR monitors of different sizes, the second offset downwards, on one Xorg
// framebuffer (run-on-xorg-dummy lays them out): the chronic faults of screen grabbers there are
// pictures that are offset, scaled or cut.

#include <gtest/gtest.h>

#include "lv_capture/screenshot.hpp"
#include "lv_test/scratch_dir.hpp"
#include "lv_x11/monitors.hpp"
#include "lv_x11/screen_layout.hpp"
#include "x_scene.hpp"

namespace lv_x11::test {
namespace {

namespace fs = std::filesystem;

constexpr Colour kRoot{64, 64, 64}, kMarker{255, 255, 255};

struct Shown {
  Rect bounds;
  Colour left, right;
};
// The layout of run-on-xorg-dummy, each monitor in two colours of its own.
const Shown kMonitors[] = {
    {{0, 0, 1920, 1080}, {200, 0, 0}, {0, 200, 0}},
    {{1920, 300, 1280, 1024}, {0, 0, 200}, {200, 200, 0}},
    {{3200, 0, 1280, 1440}, {0, 200, 200}, {200, 0, 200}},
};

class SeveralMonitors : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(scene.display(), nullptr) << "no X display";
    ASSERT_EQ(monitors(scene.display()).size(), 3u) << "run this on the three-monitor server";
    scene.paint_root(kRoot);
    for (const Shown& m : kMonitors) {
      scene.window(m.bounds.x, m.bounds.y, m.bounds.width, m.bounds.height, m.left, m.right, false);
      // A marker 20 px in from each monitor's corner shows any offset or scale.
      scene.window(m.bounds.x + 20, m.bounds.y + 20, 10, 10, kMarker, kMarker, false);
    }
  }

  // What the screen shows at (x, y), read by the test itself, apart from the helper.
  Colour screen_at(int x, int y) {
    XImage* image = XGetImage(scene.display(), DefaultRootWindow(scene.display()), x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel)};
  }

  Scene scene;
  lv_test::ScratchDir dir;
};

TEST_F(SeveralMonitors, ScreenModeShootsTheMonitorUnderThePointerAtItsSize) {
  for (const Shown& m : kMonitors) {
    SCOPED_TRACE(m.bounds.x);
    const Rect& b = m.bounds;
    xdotool({"mousemove", std::to_string(b.x + b.width - 1), std::to_string(b.y + b.height - 1)});
    std::atomic<bool> cancel = false;
    const auto shot = lv_capture::capture(lv_capture::CaptureMode::screen, cancel, {LV_SCREENCAPTURE, screen_layout});
    ASSERT_TRUE(shot && *shot) << (shot ? "nothing" : shot.error().text());
    const lv_capture::Picture& p = (*shot)->picture;
    ASSERT_EQ(p.width, std::uint32_t(b.width));
    ASSERT_EQ(p.height, std::uint32_t(b.height));
    EXPECT_EQ((*shot)->display, (lv_capture::DisplayRect{double(b.x), double(b.y), double(b.width),
                                                         double(b.height), b.x == 0}));
    const auto at = [&](int x, int y) {
      const std::size_t i = (std::size_t(y) * p.width + x) * 4;
      return Colour{p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
    };
    EXPECT_EQ(at(0, 0), m.left);
    EXPECT_EQ(at(19, 19), m.left);
    EXPECT_EQ(at(20, 20), kMarker);
    EXPECT_EQ(at(29, 29), kMarker);
    EXPECT_EQ(at(30, 30), m.left);
    EXPECT_EQ(at(b.width / 2 - 1, b.height - 1), m.left);
    EXPECT_EQ(at(b.width / 2, 0), m.right);
    EXPECT_EQ(at(b.width - 1, b.height - 1), m.right);
  }
}

// Below the first monitor lies a strip that belongs to no monitor: the main one is shot.
TEST_F(SeveralMonitors, APointerOnNoMonitorShootsTheMainOne) {
  xdotool({"mousemove", "100", "1200"});
  std::atomic<bool> cancel = false;
  const auto shot = lv_capture::capture(lv_capture::CaptureMode::screen, cancel, {LV_SCREENCAPTURE, screen_layout});
  ASSERT_TRUE(shot && *shot);
  EXPECT_EQ((*shot)->picture.width, 1920u);
  EXPECT_EQ((*shot)->picture.height, 1080u);
}

// The picker covers every monitor; the saved rectangle is the dragged one pixel for pixel, also across
// the border of two monitors of different heights and on the far one.
TEST_F(SeveralMonitors, TheDraggedRectangleMatchesOnEveryMonitor) {
  const Rect drags[] = {{1800, 250, 300, 300}, {3300, 1200, 150, 200}, {100, 1000, 80, 200}};
  for (const Rect& r : drags) {
    SCOPED_TRACE(r.x);
    const fs::path out = dir / "region.png";
    auto helper = start_helper({"-x", "-i", "-s", out});
    scene.wait_for_the_helper_to_grab();
    xdotool({"mousemove", std::to_string(r.x), std::to_string(r.y), "mousedown", "1", "mousemove",
             std::to_string(r.x + r.width / 2), std::to_string(r.y + r.height / 2), "mousemove",
             std::to_string(r.x + r.width), std::to_string(r.y + r.height), "mouseup", "1"});
    ASSERT_EQ(helper.get().status, 0);
    const auto png = read_png(out);
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, r.width);
    ASSERT_EQ(png->height, r.height);
    // Sampled every 7 px both ways, edges included: a shift of one pixel anywhere shows.
    for (int y = 0; y < r.height; y += (y + 7 < r.height || y == r.height - 1) ? 7 : r.height - 1 - y) {
      for (int x = 0; x < r.width; x += (x + 7 < r.width || x == r.width - 1) ? 7 : r.width - 1 - x) {
        ASSERT_EQ(png->at(x, y), screen_at(r.x + x, r.y + y)) << x << "," << y;
      }
    }
    fs::remove(out);
  }
}

TEST_F(SeveralMonitors, AWindowAcrossTwoMonitorsIsShotWhole) {
  const Colour yellow{250, 250, 0}, magenta{250, 0, 250};
  scene.window(1700, 500, 500, 300, yellow, magenta, false);
  const fs::path out = dir / "window.png";
  auto helper = start_helper({"-x", "-i", "-W", "-o", out});
  scene.wait_for_the_helper_to_grab();
  xdotool({"mousemove", "1750", "600", "click", "1"});
  ASSERT_EQ(helper.get().status, 0);
  const auto png = read_png(out);
  ASSERT_TRUE(png);
  ASSERT_EQ(png->width, 500);
  ASSERT_EQ(png->height, 300);
  EXPECT_EQ(png->at(0, 0), yellow);
  EXPECT_EQ(png->at(249, 299), yellow);
  EXPECT_EQ(png->at(250, 0), magenta);
  EXPECT_EQ(png->at(499, 299), magenta);
}

}  // namespace
}  // namespace lv_x11::test
