// Content-aware extension of a 1920 × 1080 screenshot by 200 pixels on every side, on one worker thread
// and on eight. The goal is under 5 s on eight threads and at least 4 times faster than on one; the
// program prints the median of each and their ratio.

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "lv_bench/screenshot.hpp"
#include "lv_edit/extend.hpp"

namespace {

constexpr std::uint32_t kWidth = 1920, kHeight = 1080, kMargin = 200;
constexpr std::uint64_t kLimit = 268'435'456;

// The top-left 1920 × 1080 of the shared 4K screenshot: title bars, text, icons, a gradient and grain.
const lv_engine::Raster& source() {
  static const lv_engine::Raster picture = [] {
    const lv_engine::Raster& shot = lv_bench::screenshot_4k();
    lv_engine::Raster r{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
    for (std::uint32_t y = 0; y < kHeight; ++y)
      std::copy_n(&shot.rgba[std::size_t{y} * shot.width * 4], std::size_t{kWidth} * 4,
                  &r.rgba[std::size_t{y} * kWidth * 4]);
    return r;
  }();
  return picture;
}

void BM_Extend(benchmark::State& state) {
  const tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                    static_cast<std::size_t>(state.range(0)));
  const std::atomic<bool> cancel{false};
  const lv_edit::EditContext context{[](float, std::string_view) {}, cancel};
  for (auto _ : state) {
    auto out = lv_edit::extend::extend(source(), {kMargin, kMargin, kMargin, kMargin}, kLimit, context);
    if (!out) {
      std::fprintf(stderr, "extend failed: %s\n", out.error().text().c_str());
      std::exit(1);
    }
    benchmark::DoNotOptimize(out->picture.rgba.data());
  }
}
BENCHMARK(BM_Extend)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// Keeps the median real time of each thread count, for the ratio at the end: on a busy machine the
// median of a few repetitions shifts less than their mean.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.aggregate_name == "median") milliseconds[r.run_name.args] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> milliseconds;
};

}  // namespace

int main(int argc, char** argv) {
  source();  // made before the clocks start
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto one = reporter.milliseconds.find("1");
  const auto eight = reporter.milliseconds.find("8");
  if (one != reporter.milliseconds.end() && eight != reporter.milliseconds.end()) {
    std::printf(
        "\nmedian: 1 thread %.0f ms, 8 threads %.0f ms (goal under 5000 ms), speed-up %.2fx (goal 4x)\n",
        one->second, eight->second, one->second / eight->second);
  }
  return 0;
}
