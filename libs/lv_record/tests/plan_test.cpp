// What a take grabs and what it cuts out, and the ffmpeg command line of a segment.

#include "lv_record/plan.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "../src/log_tail.hpp"
#include "../src/movie_length.hpp"
#include "lv_test/scratch_dir.hpp"
#include "movie_reading.hpp"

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

// The segment's command with a made-up screen in place of the grab: black pictures, white from the
// tick `flash` on, grabbed on every tick (of 1/30 s) up to the grab numbered `on_time`, then at the
// moments `moved`, and on every tick after the last of them.
struct MadeUpScreen {
  int on_time = 0;
  std::vector<double> moved;
  double flash = 0;

  double grab(int n) const {
    if (n < on_time) return n;
    const std::size_t i = std::size_t(n - on_time);
    return i < moved.size() ? moved[i] : moved.back() + double(i - (moved.size() - 1));
  }

  // Each grab's moment as an expression of ffmpeg's filters, whose N is the grab's number.
  std::string moments() const {
    std::string expression = fmt::format("{}+N-{}", moved.back(), on_time + int(moved.size()) - 1);
    for (std::size_t i = moved.size() - 1; i-- > 0;)
      expression = fmt::format("if(eq(N,{}),{},{})", on_time + int(i), moved[i], expression);
    return fmt::format("if(lt(N,{}),N,{})", on_time, expression);
  }
};

TEST(RecordPlan, EachPictureStaysOnTheTickOfItsGrab) {
  const auto ffmpeg = lv_media::find_ffmpeg();
  if (!ffmpeg) GTEST_SKIP() << "no ffmpeg program";
  lv_test::ScratchDir dir;
  constexpr int kGrabs = 120;
  const struct Case {
    const char* what;
    MadeUpScreen screen;
  } cases[] = {
      {"grabs on every tick", {1, {1}, 90}},
      // As the ffmpeg program grabs while its encoder starts: a stall, and the grabs it held back at once.
      {"a stall at the start and a burst after it", {1, {0.84, 1.84, 2.84, 3.84, 6.35, 6.69, 6.89, 7.84}, 90}},
      {"a stall and a burst just before the flash", {86, {88.6, 88.7, 88.8, 89.5}, 90}},
      {"two late grabs", {30, {30.6, 31, 32, 33.6, 34}, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path segment = dir / "part-0.mov";
    const Plan plan = lv_record::plan(*ffmpeg, ":0", {0, 0, 64, 48}, false, segment);
    std::vector<std::string> words = {
        "-nostdin", "-v", "error", "-f", "lavfi", "-i",
        fmt::format("color=black:s=64x48:r=30:d={},setpts='({})/30/TB',drawbox=enable='gte(t,{})':color=white:t=fill",
                    kGrabs / 30.0, c.screen.moments(), c.screen.flash / 30)};
    // The grab's own options, up to the screen it grabs, give way to the made-up screen.
    words.insert(words.end(), std::find(plan.args.begin(), plan.args.end(), "-i") + 2, plan.args.end());
    test_support::program_output("ffmpeg", words);
    const std::string gray = test_support::program_output(
        "ffmpeg", {"-v", "error", "-i", segment.string(), "-vf", "scale=1:1,format=gray", "-fps_mode", "passthrough",
                   "-f", "rawvideo", "pipe:1"});
    const auto white = std::ranges::find_if(gray, [](char level) { return static_cast<unsigned char>(level) > 128; });
    ASSERT_NE(white, gray.end());
    int flash_grab = 0;
    while (c.screen.grab(flash_grab) < c.screen.flash) ++flash_grab;
    // A picture is shown from its tick on: the flash within a tick of its grab.
    EXPECT_NEAR(double(white - gray.begin()), c.screen.grab(flash_grab), 1);
    // The segment lasts until a tick after its last grab: the sound is laid out by that length.
    const auto length = movie_length(segment);
    ASSERT_TRUE(length);
    EXPECT_NEAR(std::chrono::duration<double>(*length).count() * 30, c.screen.grab(kGrabs - 1) + 1, 1);
  }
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

TEST(RecordPlan, TheSoundEndsHalfATickBeforeThePictures) {
  using namespace std::chrono_literals;
  // The clocks read together: the wall clock at 1000 s when the steady one was at 5000 s.
  const auto steady_now = std::chrono::steady_clock::time_point(5000s);
  const auto system_now = std::chrono::system_clock::time_point(1000s);
  const struct Case {
    const char* what;
    double first_grab;
    std::chrono::milliseconds length;
    std::optional<std::chrono::microseconds> ends;  // from steady_now
  } cases[] = {
      {"a recorder that ended a while after its last picture", 990, 9500ms, -516'667us},
      {"one that ended as its last picture's tick ran", 990, 10'000ms, -16'667us},
      // Its last picture lasts a tick, and sits up to half a tick away from its grab.
      {"its last picture a tick and a half after its end", 990, 10'050ms, 33'333us},
      {"later still", 990, 10'200ms, std::nullopt},
      // Its first grab was stamped 10 s ago at 1005 s.
      {"a wall clock set back meanwhile", 1005, 10'000ms, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto end = sound_end(c.first_grab, c.length, steady_now, system_now);
    const auto ends = end ? std::optional(std::chrono::round<std::chrono::microseconds>(*end - steady_now)) : std::nullopt;
    EXPECT_EQ(ends, c.ends);
  }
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
