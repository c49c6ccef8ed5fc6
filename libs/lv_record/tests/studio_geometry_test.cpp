// Where the bar and the camera bubble go, how the studio stacks, and where a window picker draws the
// desktop's windows.

#include <gtest/gtest.h>

#include "lv_record/studio_geometry.hpp"

namespace lv_record {
namespace {

const PhysRect retina{0, 0, 2880, 1800, 2};

TEST(BarPosition, AboveBelowOrInsideTheTarget) {
  struct Case {
    const char* name;
    PhysRect monitor;
    std::optional<PhysRect> target;
    LogicalPoint expected;
  };
  const Case cases[] = {
      {"the whole screen: centred, 40 points from the top", retina, std::nullopt, {520, 40}},
      {"a region with room above it", retina, PhysRect{400, 600, 1000, 500, 2}, {250, 200}},
      {"a region too high for the bar above it goes below", retina, PhysRect{400, 100, 1000, 500, 2}, {250, 312}},
      {"a region as tall as the screen: inside, 12 points under its top but not above 40",
       retina, PhysRect{400, 0, 1000, 1800, 2}, {250, 40}},
      {"a region near the right edge keeps the bar 12 points inside the screen",
       retina, PhysRect{2700, 600, 100, 100, 2}, {1028, 200}},
      {"a screen to the right, at scale 1", PhysRect{1920, 300, 1280, 1024, 1}, std::nullopt, {2360, 340}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LogicalPoint at = bar_position(c.monitor, c.target);
    EXPECT_EQ(at, c.expected);
    // The bar's top stays at least 100 points above the screen's bottom.
    const double k = usable_scale(c.monitor.scale);
    EXPECT_LE(at.y, (c.monitor.y + c.monitor.h) / k - 100);
  }
}

TEST(CameraBubble, BottomLeftOfTheAreaAndNeverOutsideItsLeftOrTop) {
  EXPECT_EQ(camera_bubble({0, 0, 2000, 1000, 2}), (PhysRect{16, 560, 424, 424, 2}));
  EXPECT_EQ(camera_bubble(retina), (PhysRect{16, 1360, 424, 424, 2}));
  // Narrower than 220 points: its right edge meets the area's.
  EXPECT_EQ(camera_bubble({100, 100, 430, 1000, 2}), (PhysRect{106, 660, 424, 424, 2}));
  // Narrower than the bubble: from the area's left edge, past its right; lower than it: from its top.
  EXPECT_EQ(camera_bubble({100, 100, 150, 200, 1}), (PhysRect{100, 100, 212, 212, 1}));
}

TEST(StudioOrder, TheBarOnTopAndTheFullCameraUnderTheDrawing) {
  EXPECT_EQ(studio_order(false), (std::array<std::string_view, 4>{"rec-draw", "rec-camera", "rec-ui", "rec-bar"}));
  EXPECT_EQ(studio_order(true), (std::array<std::string_view, 4>{"rec-camera", "rec-draw", "rec-ui", "rec-bar"}));
}

TEST(WindowOnOverlay, TheOverlaysOriginIsTakenOffInPoints) {
  const CssRect at = window_on_overlay({100, 200, 640, 480}, 0, 50, 2);
  EXPECT_EQ(at.x, 100);
  EXPECT_EQ(at.y, 175);
  EXPECT_EQ(at.w, 640);
  EXPECT_EQ(at.h, 480);
  EXPECT_EQ(window_on_overlay({100, 200, 1, 1}, 10, 10, 0).x, 0) << "a scale of 0 counts as 0.1";
}

}  // namespace
}  // namespace lv_record
