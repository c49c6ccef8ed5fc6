// The two edits the program's live edit benchmark times (bench/web/edit_live_bench.py): a 6000 × 4000
// photo turned by 3 degrees and halved, here through lv_edit::apply alone, from its first progress
// report to its return: the figure the program's core time is to be compared with. The same picture
// as there, and the same pause between edits as there (a user's), in which the system takes freed
// memory back, so that each result's buffer is fresh memory as in the program. Last, the part of the
// turn that is only its result's buffer (5570 × 3713 pixels) being made, against the same buffer
// zero-filled on one thread, as a zeroed buffer was before its pages were provided on several.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "lv_base/large_buffer.hpp"
#include "lv_edit/apply.hpp"
#include "lv_edit/raster.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWidth = 6000, kHeight = 4000;
constexpr std::uint64_t kLimit = 268'435'456;
constexpr std::chrono::milliseconds kPause{1500};

// Red rises left to right with a ripple, green top to bottom, blue is even: as edit_live_bench.py draws it.
const lv_engine::Raster& photo() {
  static const lv_engine::Raster picture = [] {
    lv_engine::Raster out{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
    std::uint8_t* p = out.rgba.data();
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x, p += 4) {
        p[0] = static_cast<std::uint8_t>((x * 255 / kWidth + x % 5) % 256);
        p[1] = static_cast<std::uint8_t>(y * 255 / kHeight);
        p[2] = 128;
        p[3] = 255;
      }
    }
    return out;
  }();
  return picture;
}

void run(benchmark::State& state, const lv_edit::EditOp& op) {
  const lv_engine::Raster& source = photo();
  std::atomic<bool> cancel{false};
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(kPause);
    std::optional<Clock::time_point> first;
    const lv_edit::EditContext context{[&first](float, std::string_view) {
                                         if (!first) first = Clock::now();
                                       },
                                       cancel};
    state.ResumeTiming();
    auto edited = lv_edit::apply(source, op, kLimit, context);
    const auto end = Clock::now();
    if (!edited || !first) {
      state.SkipWithError("the edit failed or reported nothing");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - *first).count());
    benchmark::DoNotOptimize(edited->picture.rgba.data());
  }
}

void BM_RotateBy3Degrees(benchmark::State& state) {
  run(state, lv_edit::EditOp{lv_edit::EditOp::RotateAngle{3.0f, lv_edit::AngleFill::crop}});
}
BENCHMARK(BM_RotateBy3Degrees)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ResizeToHalf(benchmark::State& state) {
  run(state, lv_edit::EditOp{lv_edit::EditOp::Resize{kWidth / 2, kHeight / 2}});
}
BENCHMARK(BM_ResizeToHalf)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

constexpr std::uint32_t kTurnedWidth = 5570, kTurnedHeight = 3713;

// The two in turn, each after the pause and each first every other time, so that a passing load falls
// on both alike.
void BM_TurnedResultBuffer(benchmark::State& state) {
  const std::size_t bytes = std::size_t{kTurnedWidth} * kTurnedHeight * 4;
  const auto timed = [](const auto& make) {
    std::this_thread::sleep_for(kPause);
    const auto start = Clock::now();
    auto buffer = make();
    benchmark::DoNotOptimize(buffer.data());
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  const auto made_by_us = [] { return lv_edit::raster::blank(kTurnedWidth, kTurnedHeight).rgba; };
  const auto made_on_one_thread = [bytes] {
    std::vector<std::uint8_t> buffer = lv_base::reserved_buffer(bytes);
    buffer.resize(bytes, 0);
    return buffer;
  };
  std::vector<double> ours, one_thread;
  bool ours_first = true;
  for (auto _ : state) {
    if (ours_first) ours.push_back(timed(made_by_us));
    one_thread.push_back(timed(made_on_one_thread));
    if (!ours_first) ours.push_back(timed(made_by_us));
    ours_first = !ours_first;
  }
  std::ranges::sort(ours);
  std::ranges::sort(one_thread);
  state.counters["ours_median_ms"] = ours[ours.size() / 2];
  state.counters["one_thread_median_ms"] = one_thread[one_thread.size() / 2];
}
BENCHMARK(BM_TurnedResultBuffer)->Iterations(12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
