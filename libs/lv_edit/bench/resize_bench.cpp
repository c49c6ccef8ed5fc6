// Lanczos-3 resize of a 4000 × 3000 screenshot to 1000 × 750 and to 8000 × 6000, against OpenCV's
// cv::resize with INTER_LANCZOS4 and libvips' vips_resize with the lanczos3 kernel, all in memory on
// the same number of threads. libvips runs twice: with its default "gap" (a box shrink first, as the
// `vips resize` command does) and with gap 0, where it filters with Lanczos-3 all the way as we do.
// After the timings the program prints each reference's time over ours and the largest difference of
// one channel between our picture and each reference's.

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <vips/vips.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <vector>

#include "lv_bench/screenshot.hpp"
#include "lv_edit/resize.hpp"

namespace {

constexpr std::uint32_t kWidth = 4000, kHeight = 3000;
constexpr std::uint64_t kLimit = 268'435'456;

struct Target {
  const char* name;
  std::uint32_t width, height;
};
constexpr Target kTargets[] = {{"1000x750", 1000, 750}, {"8000x6000", 8000, 6000}};

// The 4K screenshot repeated to 4000 × 3000, so the picture has its flat areas, text and grain.
const lv_engine::Raster& source() {
  static const lv_engine::Raster picture = [] {
    const lv_engine::Raster& shot = lv_bench::screenshot_4k();
    lv_engine::Raster r{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x)
        std::copy_n(&shot.rgba[(std::size_t{y % shot.height} * shot.width + x % shot.width) * 4], 4,
                    &r.rgba[(std::size_t{y} * kWidth + x) * 4]);
    return r;
  }();
  return picture;
}

std::vector<std::uint8_t> ours(const Target& target) {
  const std::atomic<bool> cancel{false};
  const lv_edit::EditContext context{[](float, std::string_view) {}, cancel};
  auto out = lv_edit::resize::resize(source(), target.width, target.height, kLimit, context);
  if (!out) {
    std::fprintf(stderr, "resize failed: %s\n", out.error().text().c_str());
    std::exit(1);
  }
  return std::move(out->picture.rgba);
}

std::vector<std::uint8_t> opencv(const Target& target) {
  const cv::Mat in(static_cast<int>(kHeight), static_cast<int>(kWidth), CV_8UC4,
                   const_cast<std::uint8_t*>(source().rgba.data()));
  cv::Mat out;
  cv::resize(in, out, cv::Size(static_cast<int>(target.width), static_cast<int>(target.height)), 0, 0,
             cv::INTER_LANCZOS4);
  return {out.data, out.data + out.total() * out.elemSize()};
}

// libvips is lazy: the work happens while the result is written to memory.
std::vector<std::uint8_t> vips(const Target& target, bool default_gap) {
  VipsImage* in = vips_image_new_from_memory(source().rgba.data(), source().rgba.size(), kWidth, kHeight, 4,
                                             VIPS_FORMAT_UCHAR);
  VipsImage* out = nullptr;
  const double scale = static_cast<double>(target.width) / kWidth;
  const double vscale = static_cast<double>(target.height) / kHeight;
  const int failed =
      default_gap ? vips_resize(in, &out, scale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr)
                  : vips_resize(in, &out, scale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3, "gap", 0.0,
                                nullptr);
  std::size_t size = 0;
  void* bytes = failed ? nullptr : vips_image_write_to_memory(out, &size);
  g_object_unref(in);
  if (out != nullptr) g_object_unref(out);
  if (bytes == nullptr) {
    std::fprintf(stderr, "vips_resize failed: %s\n", vips_error_buffer());
    std::exit(1);
  }
  std::vector<std::uint8_t> result(static_cast<std::uint8_t*>(bytes),
                                   static_cast<std::uint8_t*>(bytes) + size);
  g_free(bytes);
  return result;
}

using Resizer = std::vector<std::uint8_t> (*)(const Target&);
struct Contender {
  const char* name;
  Resizer run;
};
const Contender kContenders[] = {
    {"lorvane", &ours},
    {"opencv_lanczos4", &opencv},
    {"vips_lanczos3", [](const Target& t) { return vips(t, true); }},
    {"vips_lanczos3_gap0", [](const Target& t) { return vips(t, false); }},
};

void run(benchmark::State& state, const Contender& contender, const Target& target) {
  for (auto _ : state) {
    auto pixels = contender.run(target);
    benchmark::DoNotOptimize(pixels.data());
  }
}

// Keeps the median real time of each benchmark by its name, for the ratios at the end: on a busy
// machine the median of a few repetitions shifts less than their mean.
class TimingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.aggregate_name == "median") seconds[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

std::string run_name(const Contender& contender, const Target& target) {
  return std::string(contender.name) + "/" + target.name;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  tbb::global_control tbb_threads(tbb::global_control::max_allowed_parallelism, threads);
  cv::setNumThreads(static_cast<int>(threads));
  if (VIPS_INIT(argv[0]) != 0) return 1;
  vips_concurrency_set(static_cast<int>(threads));
  vips_cache_set_max(0);  // every iteration computes its picture afresh

  source();  // made before the clocks start
  benchmark::Initialize(&argc, argv);
  for (const Target& target : kTargets) {
    for (const Contender& contender : kContenders) {
      benchmark::RegisterBenchmark(run_name(contender, target).c_str(), &run, std::cref(contender),
                                   std::cref(target))
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Repetitions(5)
          ->ReportAggregatesOnly();
    }
  }
  TimingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf(
      "\n%u threads on every side. Ratio: the reference's time over ours (1.0 or more: we are as fast or "
      "faster).\n",
      threads);
  for (const Target& target : kTargets) {
    const std::vector<std::uint8_t> mine = ours(target);
    for (const Contender& contender : kContenders) {
      if (contender.run == &ours) continue;
      const std::vector<std::uint8_t> theirs = contender.run(target);
      int largest = 0;
      double total = 0;
      for (std::size_t i = 0; i < std::min(mine.size(), theirs.size()); ++i) {
        const int difference = std::abs(int{mine[i]} - int{theirs[i]});
        largest = std::max(largest, difference);
        total += difference;
      }
      const auto mine_time = reporter.seconds.find(run_name(kContenders[0], target));
      const auto their_time = reporter.seconds.find(run_name(contender, target));
      const bool timed = mine_time != reporter.seconds.end() && their_time != reporter.seconds.end();
      std::printf("%-9s %-19s ratio %5.2f  largest difference %3d  mean difference %.2f%s\n", target.name,
                  contender.name, timed ? their_time->second / mine_time->second : 0.0, largest,
                  total / static_cast<double>(mine.size()),
                  mine.size() == theirs.size() ? "" : "  (sizes differ)");
    }
  }
  vips_shutdown();
  return 0;
}
