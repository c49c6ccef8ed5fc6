// The recording bar put back after a drag that left it on no screen: where it goes for a table of bars
// and monitors, and when: only after the last move, once the primary button is up.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "fake_windows.hpp"
#include "record/bar_return.hpp"

namespace lv_app_lib {
namespace {

using lv_shell::Monitor;
using lv_shell::PixelPoint;
using lv_shell::PixelRect;

// Both rectangles are equal, so these cases cannot tell which of the two the placement goes by.
Monitor monitor(int x, int y, int w, int h, double scale = 1) { return {"M", {{x, y}, {w, h}}, {{x, y}, {w, h}}, scale}; }

const Monitor wide = monitor(0, 0, 1920, 1080);
// Beside the wide one and shorter: below it lies a strip of the desktop that no monitor shows.
const Monitor short_right = monitor(1920, 0, 1280, 1024);
// At scale 2 this is 1440 × 900 points: the 40 points that must show are 80 pixels here, and the
// 12-point margin is 24.
const Monitor sharp = monitor(0, 0, 2880, 1800, 2);

struct Case {
  const char* what;
  PixelRect bar;
  std::vector<Monitor> monitors;
  // Empty when the bar may stay where it is; otherwise its new top-left corner in pixels.
  std::optional<PixelPoint> back;
  // GoogleTest finds this by argument lookup and prints the description instead of the raw bytes
  // of the case.
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }
};

class BarBroughtBack : public ::testing::TestWithParam<Case> {};

TEST_P(BarBroughtBack, Where) {
  const Case& c = GetParam();
  EXPECT_EQ(record::bar_brought_back(c.bar, c.monitors), c.back) << c.what;
}

// A bar brought back lands 12 points inside the edge it had passed: 1920 - 600 - 12 = 1308 on the
// wide screen, and 2880 - 1200 - 24 = 1656 on the doubled one, where 60 visible pixels are just 30
// points. The other coordinate stays if it already fits. In the strip, the bar is 16 pixels below
// the shorter monitor but 80 to the right of the wide one. Tests are named by index because
// GoogleTest names cannot hold the spaces and commas of `what`.
INSTANTIATE_TEST_SUITE_P(
    Geometry, BarBroughtBack,
    ::testing::Values(
        Case{"wholly on the screen", {{100, 100}, {600, 80}}, {wide}, std::nullopt},
        Case{"40 points left showing at the right edge", {{1880, 100}, {600, 80}}, {wide}, std::nullopt},
        Case{"39 points showing at the right edge", {{1881, 100}, {600, 80}}, {wide}, PixelPoint{1308, 100}},
        Case{"past the top-left corner", {{-590, -70}, {600, 80}}, {wide}, PixelPoint{12, 12}},
        Case{"wholly below the screen", {{300, 2000}, {600, 80}}, {wide}, PixelPoint{300, 988}},
        Case{"across two monitors, each showing some", {{1700, 100}, {600, 80}}, {wide, short_right}, std::nullopt},
        Case{"in the strip under the shorter monitor goes to it, the nearer",
             {{2000, 1040}, {600, 80}}, {wide, short_right}, PixelPoint{2000, 932}},
        Case{"far right of both goes to the right one", {{5000, 500}, {600, 80}}, {wide, short_right},
             PixelPoint{2588, 500}},
        Case{"points, not pixels, on a doubled screen", {{2820, 100}, {1200, 160}}, {sharp}, PixelPoint{1656, 100}},
        Case{"a bar narrower than 40 points wholly shown", {{1890, 100}, {30, 30}}, {wide}, std::nullopt},
        Case{"a bar wider than the screen keeps its left end in", {{-50, 2000}, {2000, 80}}, {wide}, PixelPoint{12, 988}},
        Case{"no monitor known", {{-5000, -5000}, {600, 80}}, {}, std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case_" + std::to_string(info.index); });

// Drives the bar's window events against the fake host, whose timers run only when a test says so.
// The bar starts with 20 pixels showing, 10 points at scale 2, so it counts as lost.
class BarReturn : public ::testing::Test {
 protected:
  BarReturn() {
    windows->screens = {sharp};
    testing::FakeWindow bar;
    bar.scale = 2;
    bar.position = {2860, 100};
    bar.size = {1200, 160};
    windows->windows["rec-bar"] = bar;
    // Reads `held` through the fixture at each call, so a test can release the button between two
    // timers.
    recording->primary_held = [this] { return held; };
  }
  // A check run later would call primary_held, which refers to this fixture.
  ~BarReturn() override { windows->forget_timers(); }

  void moved(const std::string& label = "rec-bar") {
    record::on_window_event(recording, windows, {label, lv_shell::WindowEventKind::moved});
  }
  PixelPoint at() { return windows->windows["rec-bar"].position; }

  std::shared_ptr<testing::FakeWindowHost> windows = std::make_shared<testing::FakeWindowHost>();
  std::shared_ptr<record::RecordingState> recording = std::make_shared<record::RecordingState>();
  bool held = true;
};

TEST_F(BarReturn, WaitsForTheButtonToComeUpThenPutsTheBarBack) {
  moved();
  ASSERT_EQ(windows->timer_delays().size(), 1u);
  windows->run_timers();
  // Still held: the drag goes on, and the button is asked again a moment later.
  EXPECT_EQ(at(), (PixelPoint{2860, 100}));
  // Each check made while the button is down leaves exactly one new timer, so checks do not pile
  // up.
  ASSERT_EQ(windows->timer_delays().size(), 1u);
  windows->run_timers();
  held = false;
  windows->run_timers();
  EXPECT_EQ(at(), (PixelPoint{1656, 100}));
  EXPECT_TRUE(windows->timer_delays().empty());
}

TEST_F(BarReturn, OnlyTheLastMoveOfADragCounts) {
  held = false;
  moved();
  windows->windows["rec-bar"].position = {2870, 100};
  moved();
  // This timer belongs to the first move, which the second has outdated, so it leaves the bar
  // alone even though the button is up.
  windows->run_first_timer();
  EXPECT_EQ(at(), (PixelPoint{2870, 100}));
  windows->run_first_timer();
  EXPECT_EQ(at(), (PixelPoint{1656, 100}));
}

TEST_F(BarReturn, LeavesABarOnScreenAndOtherWindowsAlone) {
  held = false;
  // Another window's move does not even start a timer.
  moved("main");
  EXPECT_TRUE(windows->timer_delays().empty());
  windows->windows["rec-bar"].position = {100, 100};
  moved();
  windows->run_timers();
  EXPECT_EQ(at(), (PixelPoint{100, 100}));
  // The bar closed before the check: nothing to move, nothing fails.
  moved();
  windows->windows.erase("rec-bar");
  windows->run_timers();
  EXPECT_TRUE(windows->timer_delays().empty());
}

}  // namespace
}  // namespace lv_app_lib
