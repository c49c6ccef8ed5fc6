// A 30 s take of a 1920x1080 screen at 30 frames a second while four other cores are busy: Lorvane's
// take against the ffmpeg program run by hand with the arguments of Lorvane's own ffmpeg recorder.
// Lorvane's take is recorded in the process, with the big pointer drawn and two blur boxes blurred in
// every frame, and, for the record, by its ffmpeg recorder (segment start with its watch, interrupt,
// keep). Reported side by side: frames dropped (a frame that repeats the one before: the test pattern's
// square moves every frame), processor time of the recording, and the time from the start command to
// the first frame recorded (read from the square's position in that frame), the median of seven short
// takes of each, taken in turn. A still screen's take shows what unchanged frames cost.
// Runs itself on a private Xvfb.  LV_RECORD_BENCH_SECONDS shortens the take for a quick look.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <string>
#include <thread>
#include <vector>

#include "../tests/running_child.hpp"
#include "lv_base/child_process.hpp"
#include "lv_media/ffmpeg_locator.hpp"
#include "lv_record/recording.hpp"
#include "lv_x11/screen_layout.hpp"

// After the headers above: Xlib's macros would clash with their names.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;
constexpr int kWidth = 1920, kBandY = 500, kCell = 32;

double seconds_of_take() {
  const char* asked = std::getenv("LV_RECORD_BENCH_SECONDS");
  return asked ? std::atof(asked) : 30.0;
}

double cpu_seconds(const rusage& r) {
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double cpu_now() {
  rusage self{}, children{};
  ::getrusage(RUSAGE_SELF, &self);
  ::getrusage(RUSAGE_CHILDREN, &children);
  return cpu_seconds(self) + cpu_seconds(children);
}

using lv_record::test_support::RunningChild;

// Four cores kept busy by a process of their own, so that their time is not the recording's.
pid_t busy_cores() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::atomic<unsigned long> spin{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { for (;;) spin.fetch_add(1, std::memory_order_relaxed); });
    for (;;) ::pause();
  }
  return pid;
}

struct Pattern {
  std::unique_ptr<RunningChild> child;
  Steady::time_point started;
};

Pattern start_pattern() {
  Pattern pattern{std::make_unique<RunningChild>(std::vector<std::string>{LV_TEST_PATTERN, "0", std::to_string(kBandY),
                                                                          std::to_string(kWidth)}),
                  {}};
  if (pattern.child->line() != "ready") std::abort();
  pattern.started = Steady::now();
  return pattern;
}

// The square's left edge in each frame, from the one row of the band the frames are decoded to.
std::vector<int> square_positions(const fs::path& movie) {
  lv_base::ChildRequest decode;
  decode.program = lv_media::find_ffmpeg().value_or("/usr/bin/ffmpeg");
  decode.arguments = {"-v", "error", "-nostdin", "-i", movie.string(), "-vf",
                      fmt::format("format=rgb24,crop={}:1:0:{}", kWidth, kBandY + kCell / 2), "-r", "30", "-f",
                      "rawvideo", "-pix_fmt", "rgb24", "pipe:1"};
  decode.max_output = std::size_t(1) << 30;
  decode.time_limit = std::chrono::minutes(5);
  const auto decoded = lv_base::run_child(decode);
  std::vector<int> where;
  if (!decoded) return where;
  const std::vector<std::uint8_t>& rows = decoded->output;
  for (std::size_t at = 0; at + kWidth * 3 <= rows.size(); at += kWidth * 3) {
    int found = -1;
    for (int x = 0; x < kWidth && found < 0; ++x) {
      const std::uint8_t* p = rows.data() + at + std::size_t(x) * 3;
      if (p[0] > 150 && p[1] < 90 && p[2] < 90) found = x;
    }
    where.push_back(found);
  }
  return where;
}

struct Outcome {
  double dropped_pct = 0, cpu_s = 0, first_frame_ms = 0;
  std::size_t frames = 0;
};

// The pattern's square is at band position (ms × 0.3) mod (width − cell) at `ms` after it started.
double first_frame_ms(const std::vector<int>& where, const Pattern& pattern, Steady::time_point command) {
  const double period_ms = double(kWidth - kCell) / 0.3;
  if (where.empty() || where.front() < 0) return NAN;
  const double captured_ms = double(where.front()) / 0.3;
  const double command_ms = std::chrono::duration<double, std::milli>(command - pattern.started).count();
  return std::fmod(std::fmod(captured_ms - command_ms, period_ms) + period_ms, period_ms);
}

Outcome measure(const fs::path& movie, const Pattern& pattern, Steady::time_point command, double cpu) {
  const std::vector<int> where = square_positions(movie);
  std::size_t repeated = 0;
  for (std::size_t f = 1; f < where.size(); ++f) repeated += where[f] == where[f - 1] ? 1 : 0;
  return {where.empty() ? 100.0 : 100.0 * double(repeated) / double(where.size()), cpu,
          first_frame_ms(where, pattern, command), where.size()};
}

lv_record::Screen this_screen() {
  const char* display = std::getenv("DISPLAY");
  return {lv_media::find_ffmpeg(), display ? display : "", lv_x11::screen_layout().displays};
}

// Which of Lorvane's recorders takes, and with what in its frames.
enum class Ours { in_process_big_pointer_two_blurs, ffmpeg_recorder };

// Where the pointer is while the in-process recorder draws it big: inside the band's view, away from it.
void pointer_to_the_middle() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 900, 700);
  XCloseDisplay(display);
}

Outcome lorvane_take(const Pattern* pattern, const fs::path& folder, double seconds, Ours which) {
  const double cpu_before = cpu_now();
  const auto command = Steady::now();
  lv_record::Screen screen = this_screen();
  screen.in_process = which == Ours::in_process_big_pointer_two_blurs;
  auto recording = lv_record::Recording::start({0, 0, kWidth, 1080}, screen.in_process, screen);
  if (!recording) std::abort();
  if (screen.in_process) {
    pointer_to_the_middle();
    recording->set_big_pointer(true);
    const lv_record::Rect boxes[] = {{100, 100, 400, 300}, {1200, 600, 500, 300}};
    recording->set_blur(boxes);
  }
  if (!recording->resume()) std::abort();
  std::this_thread::sleep_until(command + std::chrono::duration<double>(seconds));
  const fs::path movie = folder / "lorvane.mov";
  auto no_join = [](std::span<const fs::path>, const fs::path&) -> std::expected<void, std::string> {
    return std::unexpected("one part");
  };
  auto no_cut = [](const fs::path&, const fs::path&, const lv_record::Rect&) -> std::expected<void, std::string> {
    return std::unexpected("no region");
  };
  if (!std::move(*recording).finish(movie, no_join, no_cut)) std::abort();
  const double cpu = cpu_now() - cpu_before;
  if (!pattern) return {0, cpu, NAN, 0};
  return measure(movie, *pattern, command, cpu);
}

Outcome ffmpeg_take(const Pattern* pattern, const fs::path& folder, double seconds) {
  const fs::path movie = folder / "ffmpeg.mov";
  const auto plan = lv_record::plan(*lv_media::find_ffmpeg(), std::getenv("DISPLAY"), {0, 0, kWidth, 1080}, false,
                                    movie);
  std::vector<std::string> words = {plan.program.string()};
  words.insert(words.end(), plan.args.begin(), plan.args.end());
  const double cpu_before = cpu_now();
  const auto command = Steady::now();
  {
    RunningChild ffmpeg(words);
    std::this_thread::sleep_until(command + std::chrono::duration<double>(seconds));
    ffmpeg.stop(SIGINT);
  }
  const double cpu = cpu_now() - cpu_before;
  if (!pattern) return {0, cpu, NAN, 0};
  return measure(movie, *pattern, command, cpu);
}

void end_busy(pid_t busy) {
  ::kill(busy, SIGKILL);
  int status;
  ::waitpid(busy, &status, 0);
}

void BM_RecordTake1080p(benchmark::State& state) {
  const double seconds = seconds_of_take();
  const fs::path folder = fs::temp_directory_path() / fmt::format("lv-record-bench-{}", ::getpid());
  fs::create_directories(folder);
  Pattern pattern = start_pattern();
  const pid_t busy = busy_cores();
  Outcome ours, theirs, ours_ffmpeg;
  for (auto _ : state) {
    ours = lorvane_take(&pattern, folder, seconds, Ours::in_process_big_pointer_two_blurs);
    theirs = ffmpeg_take(&pattern, folder, seconds);
    ours_ffmpeg = lorvane_take(&pattern, folder, seconds, Ours::ffmpeg_recorder);
    state.SetIterationTime(seconds);
  }
  end_busy(busy);
  fs::remove_all(folder);
  state.counters["frames"] = double(ours.frames);
  state.counters["dropped_%"] = ours.dropped_pct;
  state.counters["ffmpeg_dropped_%"] = theirs.dropped_pct;
  state.counters["cpu_s"] = ours.cpu_s;
  state.counters["ffmpeg_cpu_s"] = theirs.cpu_s;
  state.counters["cpu_ratio"] = ours.cpu_s / theirs.cpu_s;
  state.counters["ffmpeg_recorder_cpu_ratio"] = ours_ffmpeg.cpu_s / theirs.cpu_s;
  state.counters["ffmpeg_recorder_dropped_%"] = ours_ffmpeg.dropped_pct;
}
BENCHMARK(BM_RecordTake1080p)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Nothing moves on the screen but the pointer's place stays, so no frame changes: what is left is the
// cost of watching.
void BM_RecordStillScreen1080p(benchmark::State& state) {
  const double seconds = seconds_of_take();
  const fs::path folder = fs::temp_directory_path() / fmt::format("lv-record-bench-{}", ::getpid());
  fs::create_directories(folder);
  Outcome ours, theirs;
  for (auto _ : state) {
    ours = lorvane_take(nullptr, folder, seconds, Ours::in_process_big_pointer_two_blurs);
    theirs = ffmpeg_take(nullptr, folder, seconds);
    state.SetIterationTime(seconds);
  }
  fs::remove_all(folder);
  state.counters["cpu_s"] = ours.cpu_s;
  state.counters["ffmpeg_cpu_s"] = theirs.cpu_s;
  state.counters["cpu_ratio"] = ours.cpu_s / theirs.cpu_s;
}
BENCHMARK(BM_RecordStillScreen1080p)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Of the takes that recorded a frame.
double median(std::vector<double> values) {
  std::erase_if(values, [](double v) { return std::isnan(v); });
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The start alone, over short takes taken in turn so that a passing load falls on both alike.
void BM_RecordFirstFrame1080p(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / fmt::format("lv-record-bench-{}", ::getpid());
  fs::create_directories(folder);
  Pattern pattern = start_pattern();
  const pid_t busy = busy_cores();
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    for (int round = 0; round < 7; ++round) {
      // Long enough for a loaded machine's ffmpeg to have written a frame before it is interrupted.
      ours.push_back(lorvane_take(&pattern, folder, 3, Ours::in_process_big_pointer_two_blurs).first_frame_ms);
      theirs.push_back(ffmpeg_take(&pattern, folder, 3).first_frame_ms);
    }
    state.SetIterationTime(median(ours) / 1000);
  }
  end_busy(busy);
  fs::remove_all(folder);
  state.counters["first_frame_ms"] = median(ours);
  state.counters["ffmpeg_first_frame_ms"] = median(theirs);
  state.counters["first_frame_ratio"] = median(ours) / median(theirs);
}
BENCHMARK(BM_RecordFirstFrame1080p)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("LV_RECORD_BENCH_ON_XVFB") == nullptr) {
    ::setenv("LV_RECORD_BENCH_ON_XVFB", "1", 1);
    std::vector<char*> words = {const_cast<char*>(LV_RUN_ON_XVFB), const_cast<char*>("1920x1080x24"), argv[0]};
    for (int i = 1; i < argc; ++i) words.push_back(argv[i]);
    words.push_back(nullptr);
    ::execv(LV_RUN_ON_XVFB, words.data());
    return 127;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
