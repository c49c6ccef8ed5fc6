// A trim of a 60 s 1080p H.264 movie through trim_video, side by side with the ffmpeg program run by
// hand with the same arguments (the target: at most 1.05 times its time); and a quarter turn through
// the track-header matrix, side by side with a durable copy of the same file (at most 1.1 times).
// The movie is made once per run by ffmpeg itself.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "child.hpp"
#include "ffmpeg_args.hpp"
#include "lv_media/movie_matrix.hpp"
#include "lv_media/video.hpp"

namespace {

constexpr double kStart = 15, kEnd = 45;

class Workspace {
 public:
  Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lv-video-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    const lv_media::ffmpeg_args::Args make{
        "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "testsrc2=size=1920x1080:rate=30:duration=60", "-f", "lavfi", "-i", "sine=frequency=440:duration=60",
        "-c:v", "libx264", "-preset", "veryfast", "-b:v", "12M", "-pix_fmt", "yuv420p", "-c:a", "aac",
        source().string()};
    auto made = lv_media::run_collected("/usr/bin/ffmpeg", make, false, {.limit = std::chrono::minutes(10)});
    if (!made || !made->succeeded()) throw std::runtime_error("could not make the 1080p movie");
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path source() const { return folder_ / "source.mp4"; }
  std::filesystem::path at(const char* name) const { return folder_ / name; }

 private:
  std::filesystem::path folder_;
};

Workspace& workspace() {
  static Workspace made;
  return made;
}

using Clock = std::chrono::steady_clock;

double seconds_of(const std::function<void()>& work) {
  const auto started = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - started).count();
}

// The two sides take turns within every iteration, so that a change in the machine's load (it is
// shared) falls on both alike. The counters give each side's mean time and their ratio.
void compare(benchmark::State& state, const std::function<void()>& reference, const std::function<void()>& ours) {
  double reference_total = 0, ours_total = 0;
  for (auto _ : state) {
    reference_total += seconds_of(reference);
    ours_total += seconds_of(ours);
  }
  const double n = double(state.iterations());
  state.counters["reference_s"] = reference_total / n;
  state.counters["ours_s"] = ours_total / n;
  state.counters["ratio"] = ours_total / reference_total;
}

// Forcing a file to storage, which trim_video does before the rename and a run by hand does not.
void force_to_storage(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  ::fdatasync(fd);
  ::close(fd);
}

void BM_TrimAgainstFfmpegByHand(benchmark::State& state) {
  const Workspace& w = workspace();
  const auto args = lv_media::ffmpeg_args::trim(w.source(), w.at("by-hand.mp4"), kStart, kEnd - kStart,
                                                lv_media::VideoEncoder::libx264);
  double sync_total = 0;
  compare(
      state,
      [&] {
        auto run = lv_media::run_collected("/usr/bin/ffmpeg", args, false, {.limit = std::chrono::minutes(10)});
        if (!run || !run->succeeded()) state.SkipWithError("ffmpeg failed");
        // Timed apart: the share of the difference that durability costs.
        const auto started = Clock::now();
        force_to_storage(w.at("by-hand.mp4"));
        sync_total += std::chrono::duration<double>(Clock::now() - started).count();
      },
      [&] {
        if (!lv_media::trim_video(w.source(), w.at("trimmed.mp4"), kStart, kEnd)) state.SkipWithError("trim failed");
      });
  const double n = double(state.iterations());
  state.counters["reference_sync_s"] = sync_total / n;
  state.counters["reference_s"] = state.counters["reference_s"] - sync_total / n;
  state.counters["ratio"] = state.counters["ours_s"] / state.counters["reference_s"];
  state.counters["ratio_to_durable"] = state.counters["ours_s"] / (state.counters["reference_s"] + sync_total / n);
}

// The reference is what a careful copy costs: the bytes copied and forced to storage.
void BM_TurnAgainstDurableCopy(benchmark::State& state) {
  const Workspace& w = workspace();
  compare(
      state,
      [&] {
        std::filesystem::remove(w.at("copy.mp4"));
        std::filesystem::copy_file(w.source(), w.at("copy.mp4"));
        const int fd = ::open(w.at("copy.mp4").c_str(), O_WRONLY);
        ::fsync(fd);
        ::close(fd);
      },
      [&] {
        if (!lv_media::turn_movie(w.source(), w.at("turned.mp4"), {90, false})) state.SkipWithError("turn failed");
      });
}

}  // namespace

BENCHMARK(BM_TrimAgainstFfmpegByHand)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_TurnAgainstDurableCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK_MAIN();
