// Real takes: ffmpeg grabbing an X server that shows the test pattern, paused and resumed, joined and
// cut. The movie is measured with ffprobe and its frames are read back: the checkerboard must sit
// where the chosen pixels were, and the moving square must move as it did on the screen.
//   RealTake.*: on Xvfb (640x480).  SeveralMonitorsTake.*: on the three-monitor Xorg desk.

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
#include "pulse_server.hpp"
#include "sound_files.hpp"

namespace lv_record {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Spawned {
  pid_t pid = -1;
  int output = -1;
};

Spawned spawn(const std::vector<std::string>& words) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  return {pid, out[0]};
}

std::string output_of(const std::vector<std::string>& words) {
  const Spawned child = spawn(words);
  std::string text;
  char buffer[1 << 16];
  for (ssize_t got; (got = ::read(child.output, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
  ::close(child.output);
  int status;
  ::waitpid(child.pid, &status, 0);
  return text;
}

struct Probe {
  int width = 0, height = 0;
  std::string rate;
  double duration = 0;
};

Probe probe(const fs::path& movie) {
  const std::string text = output_of({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                      "stream=width,height,r_frame_rate:format=duration", "-of", "default=nw=1",
                                      movie.string()});
  Probe facts;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "width") facts.width = std::atoi(value.c_str());
    if (key == "height") facts.height = std::atoi(value.c_str());
    if (key == "r_frame_rate") facts.rate = value;
    if (key == "duration") facts.duration = std::atof(value.c_str());
  }
  return facts;
}

// The pattern window, killed when the test ends.
class Pattern {
 public:
  Pattern(int band_x, int band_y, int band_w) {
    child_ = spawn({LV_TEST_PATTERN, std::to_string(band_x), std::to_string(band_y), std::to_string(band_w)});
    char said[8] = {};
    ready_ = ::read(child_.output, said, 6) == 6 && std::string(said, 5) == "ready";
  }
  ~Pattern() {
    ::kill(child_.pid, SIGKILL);
    int status;
    ::waitpid(child_.pid, &status, 0);
    ::close(child_.output);
  }
  bool ready() const { return ready_; }

 private:
  Spawned child_;
  bool ready_ = false;
};

Join ffmpeg_join() {
  return [](std::span<const fs::path> parts, const fs::path& output) -> std::expected<void, std::string> {
    auto joined = lv_media::concat_ffmpeg(parts, output, output);
    if (!joined) return std::unexpected(joined.error().text());
    return {};
  };
}

Cut ffmpeg_cut() {
  return [](const fs::path& input, const fs::path& output, const Rect& crop) -> std::expected<void, std::string> {
    const Probe source = probe(input);
    const std::string filter = fmt::format(
        "crop={}:{}:{}:{}:exact=1", std::lround(crop.w * source.width), std::lround(crop.h * source.height),
        std::lround(crop.x * source.width), std::lround(crop.y * source.height));
    output_of({"ffmpeg", "-v", "error", "-nostdin", "-i", input.string(), "-vf", filter, "-c:v", "libx264",
               "-preset", "ultrafast", "-crf", "12", "-pix_fmt", "yuv420p", output.string()});
    if (!fs::exists(output)) return std::unexpected("the cut wrote nothing");
    return {};
  };
}

struct Take {
  fs::path movie;
  double recorded_s = 0;
};

// Records `stretches` with a pause of `gap` between them, keeping the clock as the take's loop does.
Take record(const Rect& region, std::initializer_list<std::chrono::milliseconds> stretches,
            std::chrono::milliseconds gap, const fs::path& folder, const Sound& sound = {}) {
  const char* display = std::getenv("DISPLAY");
  Screen screen{lv_media::find_ffmpeg(), display ? display : "", lv_x11::screen_layout().displays};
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

struct Frames {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::size_t count() const { return rgb.size() / std::size_t(width * height * 3); }
  const std::uint8_t* at(std::size_t frame, int x, int y) const {
    return rgb.data() + ((frame * std::size_t(height) + std::size_t(y)) * std::size_t(width) + std::size_t(x)) * 3;
  }
};

Frames frames_of(const fs::path& movie, const Probe& facts) {
  const std::string raw = output_of({"ffmpeg", "-v", "error", "-nostdin", "-i", movie.string(), "-f", "rawvideo",
                                     "-pix_fmt", "rgb24", "pipe:1"});
  return {facts.width, facts.height, std::vector<std::uint8_t>(raw.begin(), raw.end())};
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

TEST(RealTake, ARegionPausedAndResumedShowsThePatternAsDrawn) {
  lv_test::ScratchDir dir;
  const Rect region{100, 70, 320, 240};
  Pattern pattern(int(region.x), int(region.y) + 120, int(region.w));
  ASSERT_TRUE(pattern.ready());
  const Take take = record(region, {1200ms, 1200ms}, 500ms, dir.path());
  check_take(take, region, 120);
}

TEST(RealTake, TheWholeScreenIsSavedWithoutACut) {
  lv_test::ScratchDir dir;
  const Rect screen{0, 0, 640, 480};
  Pattern pattern(0, 200, 640);
  ASSERT_TRUE(pattern.ready());
  const Take take = record(screen, {1500ms}, 0ms, dir.path());
  check_take(take, screen, 200);
}

// The computer's sound and a microphone that goes away in the second part: both parts keep their
// pictures and one sound track as long as they are.
TEST(RealTake, TheSoundIsMixedInAndAMicrophoneThatGoesLosesNoPicture) {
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
  const Take take = record(region, {1500ms, 1500ms}, 300ms, dir.path(), Sound{true, "lvmic"});
  unplug.join();
  for (pid_t child : {system, microphone}) {
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  check_take(take, region, 120);
  EXPECT_EQ(output_of({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                       "stream=codec_name,sample_rate,channels", "-of", "compact=p=0", take.movie.string()}),
            "codec_name=aac|sample_rate=48000|channels=2\n");
  const double sound_s = std::atof(output_of({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                              "stream=duration", "-of", "csv=p=0", take.movie.string()}).c_str());
  EXPECT_NEAR(sound_s, probe(take.movie).duration, 0.2);
  const std::string raw = output_of({"ffmpeg", "-v", "error", "-nostdin", "-i", take.movie.string(), "-map", "0:a",
                                     "-f", "s16le", "-ac", "1", "-ar", "48000", "pipe:1"});
  std::vector<std::int16_t> sound(raw.size() / 2);
  std::memcpy(sound.data(), raw.data(), sound.size() * 2);
  EXPECT_GT(test_support::loudness(sound, 0.5, 1.2), 0.05) << "the tone in the first part";
  EXPECT_GT(test_support::loudness(sound, 2.0, 2.8), 0.05) << "the tone in the second part";
}

TEST(SeveralMonitorsTake, ARegionOnTheMonitorSetLower) {
  lv_test::ScratchDir dir;
  const Rect region{2000, 400, 640, 480};
  Pattern pattern(int(region.x), int(region.y) + 100, int(region.w));
  ASSERT_TRUE(pattern.ready());
  check_take(record(region, {1200ms, 800ms}, 300ms, dir.path()), region, 100);
}

TEST(SeveralMonitorsTake, ARegionAcrossTwoMonitors) {
  lv_test::ScratchDir dir;
  const Rect region{1800, 350, 400, 200};
  Pattern pattern(int(region.x), int(region.y) + 100, int(region.w));
  ASSERT_TRUE(pattern.ready());
  check_take(record(region, {1500ms}, 0ms, dir.path()), region, 100);
}

// Last of its suite: it takes monitor C away from the desk for good.
TEST(SeveralMonitorsTake, AMonitorUnpluggedDuringTheTakeKeepsWhatWasRecorded) {
  lv_test::ScratchDir dir;
  const Rect region{3300, 100, 640, 480};
  Pattern pattern(int(region.x), int(region.y) + 100, int(region.w));
  ASSERT_TRUE(pattern.ready());
  const char* display = std::getenv("DISPLAY");
  auto recording =
      Recording::start(region, false, {lv_media::find_ffmpeg(), display ? display : "", lv_x11::screen_layout().displays});
  ASSERT_TRUE(recording);
  ASSERT_TRUE(recording->resume());
  std::this_thread::sleep_for(1500ms);
  output_of({"xrandr", "--delmonitor", "C"});
  output_of({"xrandr", "--fb", "3200x1440"});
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
