// The in-process video back end beside the ffmpeg program doing the same work: a 10 s 1080p H.264
// movie recorded in portrait, re-encoded upright and cropped (the target: at most 1.0 times the
// program's time with the same encoder settings: libx264, preset veryfast with its lookahead, the
// same bit rate, 4 encoder threads on both sides), and a join of three parts without re-encoding (at
// most 1.1 times `ffmpeg -f concat -c copy`); the process's peak memory is to stay under 300 MB. The
// largest peak of the programs it ran is reported beside it.
// The two sides take turns within each iteration, as the machine is shared; the counters are
// medians, with the load average before and after.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv_bench/side_by_side.hpp"
#include "child.hpp"
#include "lv_media/movie_matrix.hpp"
#include "lv_media/video.hpp"

namespace {

using Args = std::vector<std::string>;

std::string run_ffmpeg(const std::string& program, const Args& args) {
  auto run = lv_media::run_collected(program, args, true, {.limit = std::chrono::minutes(10)});
  if (!run || !run->succeeded()) throw std::runtime_error(program + " failed");
  return std::string(run->output.begin(), run->output.end());
}

class Workspace {
 public:
  Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lv-libav-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    run_ffmpeg("/usr/bin/ffmpeg", {"-nostdin",
                                   "-loglevel",
                                   "error",
                                   "-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc2=size=1920x1080:rate=30:duration=10",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=440:duration=10",
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "veryfast",
                                   "-b:v",
                                   "8M",
                                   "-pix_fmt",
                                   "yuv420p",
                                   "-c:a",
                                   "aac",
                                   at("landscape.mp4").string()});
    if (!lv_media::write_turned_movie(at("landscape.mp4"), source(), {.rotate = 90}))
      throw std::runtime_error("could not turn the movie");
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path source() const { return folder_ / "portrait.mp4"; }
  std::filesystem::path at(const char* name) const { return folder_ / name; }

 private:
  std::filesystem::path folder_;
};

Workspace& workspace() {
  static Workspace made;
  return made;
}

void force_to_storage(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  ::fdatasync(fd);
  ::close(fd);
}

// The bit rate the re-encoding picks for a picture: the source's, and at least 8 Mbit/s per 1080p frame.
std::string bit_rate_for(std::uint32_t width, std::uint32_t height, const std::filesystem::path& source) {
  const std::string reported =
      run_ffmpeg("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                      "stream=bit_rate", "-of", "csv=p=0", source.string()});
  const double floor = std::max(0.25, double(width) * height / 2'073'600.0) * 8'000'000.0;
  return std::to_string(std::llround(std::min(std::max(std::stod(reported), floor), 100'000'000.0)));
}

void BM_TurnedCropAgainstFfmpeg(benchmark::State& state) {
  const Workspace& w = workspace();
  // Upright the movie is 1080 x 1920; the part kept is 864 x 1536 from (108, 192).
  const lv_media::CropRect rect{0.1, 0.1, 0.8, 0.8};
  const Args by_hand{"-nostdin",
                     "-loglevel",
                     "error",
                     "-y",
                     "-i",
                     w.source().string(),
                     "-vf",
                     "crop=864:1536:108:192",
                     "-c:v",
                     "libx264",
                     "-preset",
                     "veryfast",
                     "-threads:v",
                     "4",
                     "-b:v",
                     bit_rate_for(864, 1536, w.source()),
                     "-pix_fmt",
                     "yuv420p",
                     "-c:a",
                     "copy",
                     w.at("by-hand.mp4").string()};
  lv_bench::compare_side_by_side(
      state,
      [&] {
        run_ffmpeg("/usr/bin/ffmpeg", by_hand);
        force_to_storage(w.at("by-hand.mp4"));
      },
      [&] {
        if (!lv_media::crop_video(w.source(), w.at("cropped.mp4"), rect)) state.SkipWithError("crop failed");
      });
}

void BM_JoinOfThreeAgainstConcatCopy(benchmark::State& state) {
  const Workspace& w = workspace();
  std::ofstream(w.at("list.txt")) << "file '" << w.source().string() << "'\nfile '" << w.source().string()
                                  << "'\nfile '" << w.source().string() << "'\n";
  const std::vector<std::filesystem::path> parts(3, w.source());
  const Args by_hand{"-nostdin",
                     "-loglevel",
                     "error",
                     "-y",
                     "-f",
                     "concat",
                     "-safe",
                     "0",
                     "-i",
                     w.at("list.txt").string(),
                     "-c",
                     "copy",
                     w.at("by-hand.mp4").string()};
  lv_bench::compare_side_by_side(
      state,
      [&] {
        run_ffmpeg("/usr/bin/ffmpeg", by_hand);
        force_to_storage(w.at("by-hand.mp4"));
      },
      [&] {
        std::filesystem::remove(w.at("joined.mp4"));
        if (!lv_media::concat_videos(parts, w.at("joined.mp4"))) state.SkipWithError("join failed");
      });
}

}  // namespace

BENCHMARK(BM_TurnedCropAgainstFfmpeg)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_JoinOfThreeAgainstConcatCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);
BENCHMARK_MAIN();
