// The pickers' pointer loop on a real X server with three RandR monitors of different sizes, the second
// set 300 px lower (run-on-xorg-dummy lays them out): the pointer is moved for real and read back as the
// pick reads it.

// gtest first: Xlib's macros (None, Bool) would rename what it declares.
#include <gtest/gtest.h>

#include "lv_x11/pick_desk.hpp"

namespace lv_x11::test {
namespace {

using lv_record::PhysRect;
using lv_record::PointerAt;

struct Recorded : lv_record::PickEvents {
  std::vector<std::size_t> hovers;
  std::vector<std::pair<std::size_t, std::optional<PointerAt>>> pointers;
  void hover(std::size_t monitor) override { hovers.push_back(monitor); }
  void pointer(std::size_t overlay, std::optional<PointerAt> at) override { pointers.emplace_back(overlay, at); }
};

class PickOnThreeMonitors : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(display, nullptr) << "no X display";
    desk = pick_monitors(display, 1);
    ASSERT_EQ(desk.size(), 3u) << "run this on the three-monitor server";
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
  }
  void move_to(int x, int y) {
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
  }

  Display* display = XOpenDisplay(nullptr);
  std::vector<PhysRect> desk;
};

TEST_F(PickOnThreeMonitors, TheDeskIsRandrsMonitorsInItsOrder) {
  const std::vector<PhysRect> want = {
      {0, 0, 1920, 1080, 1}, {1920, 300, 1280, 1024, 1}, {3200, 0, 1280, 1440, 1}};
  EXPECT_EQ(desk, want);
}

TEST_F(PickOnThreeMonitors, ThePointerIsFollowedAcrossTheMonitorsAndTheGapsBetweenThem) {
  lv_record::PickTracker screens(desk, 1, true), regions(desk, 1, false);
  Recorded hovered, pointed;
  auto tick = [&] {
    const auto at = pick_pointer(display);
    screens.tick(at, hovered);
    regions.tick(at, pointed);
  };
  move_to(100, 100);
  tick();
  move_to(2000, 200);  // above B: on no monitor
  tick();
  move_to(2000, 400);
  tick();
  tick();  // at rest
  move_to(3300, 1400);  // low on C, below the bottom of B
  tick();
  EXPECT_EQ(hovered.hovers, (std::vector<std::size_t>{0, 1, 2}));
  using Event = std::pair<std::size_t, std::optional<PointerAt>>;
  const std::vector<Event> want = {{0, PointerAt{100, 100}}, {0, std::nullopt}, {1, PointerAt{80, 100}},
                                   {1, std::nullopt},        {2, PointerAt{100, 1400}}};
  EXPECT_EQ(pointed.pointers, want);
}

TEST_F(PickOnThreeMonitors, APickOnTheLowerMonitorLandsOnItAndOneAcrossTwoGoesToTheLarger) {
  // A page on B's overlay answers in its own pixels; B's overlay starts at B's corner.
  const PhysRect on_b = lv_record::picked_on_desktop({10, 20, 100, 50}, desk[1].scale, desk[1].x, desk[1].y);
  EXPECT_EQ(on_b, (PhysRect{1930, 320, 100, 50, 1}));
  EXPECT_EQ(lv_record::monitor_of(desk, on_b.x, on_b.y, on_b.w, on_b.h), 1u);
  ASSERT_TRUE(lv_record::accepted(lv_record::RegionPick{1, on_b}, desk.size()));
  // Across A and B: more of it on A; split evenly, the later monitor.
  EXPECT_EQ(lv_record::monitor_of(desk, 1800, 400, 200, 100), 0u);
  EXPECT_EQ(lv_record::monitor_of(desk, 1820, 400, 200, 100), 1u);
  // In the strip under A that no monitor covers.
  EXPECT_EQ(lv_record::monitor_of(desk, 100, 1200, 200, 100), std::nullopt);
}

}  // namespace
}  // namespace lv_x11::test
