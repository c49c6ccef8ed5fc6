// Real takes: either recorder grabbing an X server that shows the test pattern, paused and resumed, joined and
// cut. The movie is measured with ffprobe and its frames are read back: the checkerboard must sit
// where the chosen pixels were, and the moving square must move as it did on the screen.
//   RealTake.*: on Xvfb (640x480).  SeveralMonitors*.*: on the three-monitor Xorg desk.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <thread>

#include "lv_media/ffmpeg_backend.hpp"
#include "lv_media/ffmpeg_locator.hpp"
#include "lv_record/recording.hpp"
#include "lv_test/scratch_dir.hpp"
#include "lv_x11/screen_layout.hpp"
#include "movie_reading.hpp"
#include "running_child.hpp"
#include "pulse_server.hpp"
#include "sound_files.hpp"

namespace lv_record {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ffmpeg_cut;
using test_support::ffmpeg_join;
using test_support::Frames;
using test_support::frames_of;
using test_support::Probe;
using test_support::probe;
using test_support::program_output;

void xrandr(const std::vector<std::string>& arguments) {
  lv_base::ChildRequest request{"/usr/bin/xrandr", arguments, {}, 1 << 20, 10s};
  (void)lv_base::run_child(request);
}

// The pattern window, killed when the test ends.
class Pattern {
 public:
  Pattern(int band_x, int band_y, int band_w)
      : child_({LV_TEST_PATTERN, std::to_string(band_x), std::to_string(band_y), std::to_string(band_w)}),
        ready_(child_.line() == "ready") {}
  bool ready() const { return ready_; }

 private:
  test_support::RunningChild child_;
  bool ready_ = false;
};

struct Take {
  fs::path movie;
  double recorded_s = 0;
};

// Records `stretches` with a pause of `gap` between them, keeping the clock as the take's loop does; inside
// this process or with the ffmpeg program.
Take record(bool in_process, const Rect& region, std::initializer_list<std::chrono::milliseconds> stretches,
            std::chrono::milliseconds gap, const fs::path& folder, const Sound& sound = {}) {
  const char* display = std::getenv("DISPLAY");
  Screen screen{lv_media::find_ffmpeg(), display ? display : "", lv_x11::screen_layout().displays, in_process};
  auto recording = Recording::start(region, false, screen);
  if (!recording) throw std::runtime_error(recording.error().text());
  recording->set_sound(sound);
  ClockSlot clock;
  clock.begin();
  for (const auto stretch : stretches) {
    clock.set_phase(Phase::resuming, std::chrono::steady_clock::now());
    if (auto resumed = recording->resume(); !resumed) throw std::runtime_error(resumed.error().text());
    clock.set_phase(Phase::recording, std::chrono::steady_clock::now(), recording->segment_started());
    std::this_thread::sleep_for(stretch);
    clock.set_phase(Phase::pausing, std::chrono::steady_clock::now());
    if (auto paused = recording->pause(); !paused) throw std::runtime_error(paused.error().text());
    clock.set_phase(Phase::paused, std::chrono::steady_clock::now());
    if (auto length = recording->last_part_length()) clock.settle_last_stretch(*length);
    std::this_thread::sleep_for(gap);
  }
  const fs::path movie = folder / "take.mov";
  if (auto done = std::move(*recording).finish(movie, ffmpeg_join(), ffmpeg_cut()); !done)
    throw std::runtime_error(done.error().text());
  return {movie, double(clock.status(std::chrono::steady_clock::now())->recorded_ms) / 1000};
}

// Checks the movie against the pattern drawn under `region`, whose band starts `band_y` rows into it.
void check_take(const Take& take, const Rect& region, int band_y) {
  const Probe facts = probe(take.movie);
  EXPECT_EQ(facts.width, int(region.w));
  EXPECT_EQ(facts.height, int(region.h));
  EXPECT_EQ(facts.rate, "30/1");
  EXPECT_NEAR(facts.duration, take.recorded_s, 0.2);
  const Frames frames = frames_of(take.movie, facts);
  // A loaded machine starts ffmpeg late and the take is short; whatever its length, it holds 30 frames a
  // second, and enough of them to look at three.
  ASSERT_GE(frames.count(), 4u);
  EXPECT_NEAR(double(frames.count()), facts.duration * 30, 2);

  // Every confident pixel away from the band has the checkerboard's colour at its root position: a
  // grab one pixel off puts a whole column of every cell on the wrong side.
  std::size_t checked = 0, wrong = 0;
  for (std::size_t f : {frames.count() / 4, frames.count() / 2, frames.count() - 2}) {
    for (int y = 0; y < frames.height; y += 3) {
      if (y >= band_y - 2 && y < band_y + 34) continue;
      for (int x = 0; x < frames.width; ++x) {
        const std::uint8_t* p = frames.at(f, x, y);
        const int luma = (p[0] + p[1] + p[2]) / 3;
        const int rx = int(region.x) + x, ry = int(region.y) + y;
        const bool white = (rx / 32 + ry / 32) % 2 == 0;
        ++checked;
        if (white ? luma < 128 : luma >= 128) ++wrong;
      }
    }
  }
  EXPECT_LT(double(wrong) / double(checked), 0.005) << wrong << " of " << checked << " pixels are off the pattern";

  // The square moves about 10 pixels a frame (300 pixels a second at 30 frames a second).
  std::vector<int> where;
  for (std::size_t f = 0; f < frames.count(); ++f) {
    int found = -1;
    for (int x = 0; x < frames.width && found < 0; ++x) {
      const std::uint8_t* p = frames.at(f, x, band_y + 16);
      if (p[0] > 150 && p[1] < 90 && p[2] < 90) found = x;
    }
    where.push_back(found);
  }
  // A recorder that falls behind (its encoder starting, a loaded machine) repeats the last frame until
  // the next one, which then shows where the square had got to by its time; so the speed is measured
  // from one change of position to the next. Changes that wrap around the band or cross a pause are
  // left out.
  std::size_t seen = 0, changes = 0;
  double travelled = 0, frames_between = 0;
  std::optional<std::size_t> last;
  for (std::size_t f = 0; f < where.size(); ++f) {
    if (where[f] < 0) continue;
    ++seen;
    if (last && where[f] != where[*last]) {
      const double step = where[f] - where[*last], apart = double(f - *last);
      if (step > 0 && step <= 40 * apart) {
        ++changes;
        travelled += step;
        frames_between += apart;
      }
    }
    if (!last || where[f] != where[*last]) last = f;
  }
  EXPECT_GT(seen, where.size() * 9 / 10);
  ASSERT_GE(changes, 3u) << "the square never moved";
  // 10 pixels a frame on a machine at rest. A grab that falls far behind (a loaded machine) catches up
  // with frames stamped at their planned times, which slows the square down in the movie; it never
  // speeds it up, and it never stops or turns it.
  const double speed = travelled / frames_between;
  EXPECT_GT(speed, 4.0) << "the square did not move as drawn";
  EXPECT_LT(speed, 13.0) << "the square did not move as drawn";
}

// Each take is recorded by either recorder: true for the in-process one.
class RealTake : public testing::TestWithParam<bool> {};
class SeveralMonitorsTake : public testing::TestWithParam<bool> {};

std::string recorder_name(const testing::TestParamInfo<bool>& info) { return info.param ? "InProcess" : "FfmpegProgram"; }

TEST_P(RealTake, ARegionPausedAndResumedShowsThePatternAsDrawn) {
  lv_test::ScratchDir dir;
  const Rect region{100, 70, 320, 240};
  Pattern pattern(int(region.x), int(region.y) + 120, int(region.w));
  ASSERT_TRUE(pattern.ready());
  const Take take = record(GetParam(), region, {1200ms, 1200ms}, 500ms, dir.path());
  check_take(take, region, 120);
}

TEST_P(RealTake, TheWholeScreenIsSavedWithoutACut) {
  lv_test::ScratchDir dir;
  const Rect screen{0, 0, 640, 480};
  Pattern pattern(0, 200, 640);
  ASSERT_TRUE(pattern.ready());
  const Take take = record(GetParam(), screen, {1500ms}, 0ms, dir.path());
  check_take(take, screen, 200);
}

// The computer's sound and a microphone that goes away in the second part: both parts keep their
// pictures and one sound track as long as they are.
TEST_P(RealTake, TheSoundIsMixedInAndAMicrophoneThatGoesLosesNoPicture) {
  test_support::PulseServer server;
  if (!server.why_not().empty()) GTEST_SKIP() << server.why_not();
  lv_test::ScratchDir dir;
  const Rect region{100, 70, 320, 240};
  Pattern pattern(int(region.x), int(region.y) + 120, int(region.w));
  ASSERT_TRUE(pattern.ready());
  const fs::path tone = dir / "tone.pcm";
  // Long enough to outlast the take however late a loaded machine starts its parts.
  test_support::write_tone(tone, 20, 0, 20);
  const pid_t system = test_support::PulseServer::play(tone);
  const pid_t microphone = test_support::PulseServer::play(tone, "lvmicsink");
  std::this_thread::sleep_for(1000ms);
  std::thread unplug([] {
    std::this_thread::sleep_for(2800ms);
    test_support::PulseServer::pactl({"unload-module", "module-remap-source"});
  });
  const Take take = record(GetParam(), region, {1500ms, 1500ms}, 300ms, dir.path(), Sound{true, "lvmic"});
  unplug.join();
  for (pid_t child : {system, microphone}) {
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  check_take(take, region, 120);
  EXPECT_EQ(program_output("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                       "stream=codec_name,sample_rate,channels", "-of", "compact=p=0", take.movie.string()}),
            "codec_name=aac|sample_rate=48000|channels=2\n");
  const double sound_s = std::atof(program_output("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                                              "stream=duration", "-of", "csv=p=0", take.movie.string()}).c_str());
  EXPECT_NEAR(sound_s, probe(take.movie).duration, 0.2);
  const std::string raw = program_output("ffmpeg", {"-v", "error", "-nostdin", "-i", take.movie.string(), "-map", "0:a",
                                     "-f", "s16le", "-ac", "1", "-ar", "48000", "pipe:1"});
  std::vector<std::int16_t> sound(raw.size() / 2);
  std::memcpy(sound.data(), raw.data(), sound.size() * 2);
  // Sound is placed where it arrived: on a loaded machine the server can deliver a part's first sound
  // late, so each part is searched for the tone rather than one fixed stretch of it.
  const auto heard = [&](double from, double to) {
    for (double at = from; at + 0.2 <= to; at += 0.1)
      if (test_support::loudness(sound, at, at + 0.2) > 0.05) return true;
    return false;
  };
  EXPECT_TRUE(heard(0.2, 1.4)) << "the tone in the first part";
  EXPECT_TRUE(heard(1.7, 2.9)) << "the tone in the second part";
}

INSTANTIATE_TEST_SUITE_P(, RealTake, testing::Bool(), recorder_name);

TEST_P(SeveralMonitorsTake, ARegionOnTheMonitorSetLower) {
  lv_test::ScratchDir dir;
  const Rect region{2000, 400, 640, 480};
  Pattern pattern(int(region.x), int(region.y) + 100, int(region.w));
  ASSERT_TRUE(pattern.ready());
  check_take(record(GetParam(), region, {1200ms, 800ms}, 300ms, dir.path()), region, 100);
}

TEST_P(SeveralMonitorsTake, ARegionAcrossTwoMonitors) {
  lv_test::ScratchDir dir;
  const Rect region{1800, 350, 400, 200};
  Pattern pattern(int(region.x), int(region.y) + 100, int(region.w));
  ASSERT_TRUE(pattern.ready());
  check_take(record(GetParam(), region, {1500ms}, 0ms, dir.path()), region, 100);
}

INSTANTIATE_TEST_SUITE_P(, SeveralMonitorsTake, testing::Bool(), recorder_name);

// On a desk of its own: it takes monitor C away for good. The ffmpeg program records: the
// in-process recorder's loss of a screen has a test of its own.
TEST(SeveralMonitorsUnplugged, AMonitorUnpluggedDuringTheTakeKeepsWhatWasRecorded) {
  lv_test::ScratchDir dir;
  const Rect region{3300, 100, 640, 480};
  Pattern pattern(int(region.x), int(region.y) + 100, int(region.w));
  ASSERT_TRUE(pattern.ready());
  const char* display = std::getenv("DISPLAY");
  auto recording =
      Recording::start(region, false, {lv_media::find_ffmpeg(), display ? display : "", lv_x11::screen_layout().displays, false});
  ASSERT_TRUE(recording);
  ASSERT_TRUE(recording->resume());
  std::this_thread::sleep_for(1500ms);
  xrandr({"--delmonitor", "C"});
  xrandr({"--fb", "3200x1440"});
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!recording->has_exited() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(recording->has_exited()) << "the recorder went on grabbing a monitor that is gone";
  const std::string why = recording->failure("stopped recording").detail;
  EXPECT_EQ(why.rfind("ffmpeg stopped recording: ", 0), 0u) << why;
  EXPECT_NE(why.find("Cannot get the image data"), std::string::npos) << why;
  // What was grabbed until then is a whole movie, and the take can still be saved with it.
  const fs::path movie = dir / "take.mov";
  ASSERT_TRUE(std::move(*recording).finish(movie, ffmpeg_join(), ffmpeg_cut()));
  const Probe facts = probe(movie);
  EXPECT_EQ(facts.width, 640);
  EXPECT_EQ(facts.height, 480);
  EXPECT_GT(facts.duration, 1.0);
}

}  // namespace
}  // namespace lv_record
