// What a take grabs and what it cuts out, and the ffmpeg command line of a segment.

#include "lv_record/plan.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "../src/log_tail.hpp"
#include "lv_test/scratch_dir.hpp"

namespace lv_record {
namespace {

using lv_capture::DisplayRect;

// The three-monitor desk: A, then B 300 px lower, then C.
const std::vector<DisplayRect> kDesk = {{0, 0, 1920, 1080, true}, {1920, 300, 1280, 1024}, {3200, 0, 1280, 1440}};

void expect_near(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.x, want.x, 1e-12);
  EXPECT_NEAR(got.y, want.y, 1e-12);
  EXPECT_NEAR(got.w, want.w, 1e-12);
  EXPECT_NEAR(got.h, want.h, 1e-12);
}

TEST(RecordTarget, GrabsTheWholeMonitorAndCutsTheAreaOut) {
  struct Case {
    const char* what;
    Rect wanted;
    std::vector<DisplayRect> monitors;
    Rect area;
    std::optional<Rect> crop;
  } cases[] = {
      {"a region on one display", {100, 100, 800, 600}, {{0, 0, 1440, 900}}, {0, 0, 1440, 900},
       Rect{100.0 / 1440, 100.0 / 900, 800.0 / 1440, 600.0 / 900}},
      {"within a pixel of every edge", {0.5, 0, 1439.5, 900}, {{0, 0, 1440, 900}}, {0, 0, 1440, 900}, {}},
      {"a whole pixel short on one side", {0, 0, 1439, 900}, {{0, 0, 1440, 900}}, {0, 0, 1440, 900},
       Rect{0, 0, 1439.0 / 1440, 1}},
      {"past the display's edges", {-50, 800, 200, 300}, {{0, 0, 1440, 900}}, {0, 0, 1440, 900},
       Rect{0, 800.0 / 900, 150.0 / 1440, 100.0 / 900}},
      {"on the monitor set lower", {2000, 400, 640, 480}, kDesk, {1920, 300, 1280, 1024},
       Rect{80.0 / 1280, 100.0 / 1024, 640.0 / 1280, 480.0 / 1024}},
      {"across two monitors", {1800, 350, 400, 200}, kDesk, {1800, 350, 400, 200}, {}},
      {"across two monitors and past their edges", {1800, -20, 400, 2000}, kDesk, {1800, 0, 400, 1324}, {}},
      {"the second of two monitors exactly", {1440, 0, 1280, 1024}, {{0, 0, 1440, 900}, {1440, 0, 1280, 1024}},
       {1440, 0, 1280, 1024}, {}},
      // An odd monitor is written a line wider; the crop is measured on the frame as written.
      {"an odd monitor", {0, 0, 600, 480}, {{0, 0, 1279, 481}}, {0, 0, 1279, 481},
       Rect{0, 0, 600.0 / 1280, 480.0 / 482}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto target = choose_target(c.wanted, c.monitors);
    ASSERT_TRUE(target);
    expect_near(target->area, c.area);
    ASSERT_EQ(target->crop.has_value(), c.crop.has_value());
    if (c.crop) expect_near(*target->crop, *c.crop);
  }
}

TEST(RecordTarget, AnAreaOnNoMonitorHasNoTarget) {
  EXPECT_FALSE(choose_target({3200, 1100, 100, 100}, std::vector<DisplayRect>{{0, 0, 1920, 1080}}));
  // The strip under monitor A belongs to no monitor.
  EXPECT_FALSE(choose_target({100, 1200, 300, 100}, kDesk));
  // Touching an edge is not overlapping it; a monitor of no size holds nothing.
  EXPECT_FALSE(choose_target({1920, 0, 100, 100}, std::vector<DisplayRect>{{0, 0, 1920, 1080}}));
  EXPECT_FALSE(choose_target({0, 0, 100, 100}, std::vector<DisplayRect>{{0, 0, 0, 1080}}));
  EXPECT_FALSE(choose_target({0, 0, 100, 100}, {}));
}

TEST(RecordPlan, RoundsHalvesAwayFromZero) {
  const std::pair<double, long long> cases[] = {{10.5, 11},     {-0.5, -1}, {0.4, 0},  {2.5, 3},
                                                {-2.5, -3},     {7.0, 7},   {NAN, 0},  {1e300, std::numeric_limits<long long>::max()},
                                                {-1e300, std::numeric_limits<long long>::min()}};
  for (const auto& [value, want] : cases) EXPECT_EQ(round_away(value), want) << value;
}

std::string value_after(const Plan& plan, const std::string& option) {
  const auto at = std::find(plan.args.begin(), plan.args.end(), option);
  return at == plan.args.end() || at + 1 == plan.args.end() ? "" : *(at + 1);
}

TEST(RecordPlan, GrabsTheAreaAt30FramesASecond) {
  const Plan plan = lv_record::plan("/usr/bin/ffmpeg", ":7", {10.5, -0.5, 0.4, 900}, true, "/t/part-0.mov");
  EXPECT_EQ(plan.program, "/usr/bin/ffmpeg");
  EXPECT_EQ(plan.name, "ffmpeg");
  EXPECT_EQ(value_after(plan, "-f"), "x11grab");
  EXPECT_EQ(value_after(plan, "-i"), ":7+11,-1");
  EXPECT_EQ(value_after(plan, "-video_size"), "1x900");  // raised to 1 after rounding
  EXPECT_EQ(value_after(plan, "-framerate"), "30");
  EXPECT_EQ(value_after(plan, "-r"), "30");
  EXPECT_EQ(value_after(plan, "-draw_mouse"), "1");
  EXPECT_EQ(value_after(plan, "-vf"), "pad=ceil(iw/2)*2:ceil(ih/2)*2");
  EXPECT_EQ(plan.args.back(), "/t/part-0.mov");
  const Plan hidden = lv_record::plan("/usr/bin/ffmpeg", ":7", {0, 0, 1440, 900}, false, "/t/part-3.mov");
  EXPECT_EQ(value_after(hidden, "-draw_mouse"), "0");
  EXPECT_EQ(value_after(hidden, "-vf"), "");  // an even frame needs no padding
  EXPECT_EQ(value_after(hidden, "-video_size"), "1440x900");
}

TEST(RecordPlan, TheReportGoesBesideTheSegmentWhateverItsNameHolds) {
  // Colons part ffmpeg's report options, and a per cent sign begins a pattern in its file name.
  const Plan plan = lv_record::plan("/usr/bin/ffmpeg", ":7", {0, 0, 640, 480}, true, "/t/a:b%t\\'c/part-2.mov");
  EXPECT_EQ(plan.report, "/t/a:b%t\\'c/part-2.report");
  EXPECT_EQ(plan.environment, std::vector<std::string>{"FFREPORT=file=/t/a\\:b%%t\\\\\\'c/part-2.report:level=32"});
}

TEST(RecordPlan, TheFirstGrabIsReadFromTheReport) {
  lv_test::ScratchDir dir;
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"ffmpeg started on 2026-12-18 at 00:15:02\nInput #0, x11grab, from ':99+0,0':\n"
       "  Duration: N/A, start: 1797552549.010636, bitrate: 2949 kb/s\n  Stream #0:0: Video: rawvideo\n",
       1797552549.010636},
      // An output's start, or an input's before its description, is not the grab's.
      {"Output #0, mov, to 'part-0.mov':\n  Duration: N/A, start: 12.5, bitrate: N/A\n", std::nullopt},
      {"  Duration: N/A, start: 12.5, bitrate: N/A\nInput #0, x11grab\n", std::nullopt},
      {"Input #0, x11grab, from ':99':\n  Duration: N/A, start: N/A, bitrate: N/A\n", std::nullopt},
      {"Input #0, x11grab, from ':99':\n  Duration: N/A, start: 17975x, bitrate: N/A\n", std::nullopt},
      {"Input #0, x11grab, from ':99':\n  Duration: N/A, start: 1797552549.5", 1797552549.5},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    std::ofstream(dir / "part-0.report") << text;
    EXPECT_EQ(first_grab(dir / "part-0.report"), want) << text;
  }
  EXPECT_EQ(first_grab(dir / "missing.report"), std::nullopt);
  // Never waits on a pipe in the report's place.
  ASSERT_EQ(::mkfifo((dir / "pipe.report").c_str(), 0600), 0);
  EXPECT_EQ(first_grab(dir / "pipe.report"), std::nullopt);
}

TEST(RecordLogTail, LastThreeLinesThatSaySomething) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"one\n", "one"},
      {"a\r\nb\n\n   \n\t\nc\r\nd\n", "b / c / d"},
      {"no newline at the end", "no newline at the end"},
      {"\n\n\r\n", ""},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(last_lines(text), want) << text;
}

}  // namespace
}  // namespace lv_record
