// Quarter turns and flips of a 4K screenshot, against copying its buffer once. A turn reads the source
// column by column and the 64 × 64 tiles keep those reads close, so a turn should cost about what a flip
// does; the copy shows what moving the bytes alone costs.

#include <benchmark/benchmark.h>

#include <vector>

#include "lv_bench/screenshot.hpp"
#include "lv_edit/transform.hpp"

namespace {

constexpr std::uint64_t kLimit = 268'435'456;

void BM_PlainCopy(benchmark::State& state) {
  const lv_engine::Raster& source = lv_bench::screenshot_4k();
  for (auto _ : state) {
    std::vector<std::uint8_t> copy = source.rgba;
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuarterTurn(benchmark::State& state) {
  const lv_engine::Raster& source = lv_bench::screenshot_4k();
  const auto turns = static_cast<std::uint8_t>(state.range(0));
  for (auto _ : state) {
    auto turned = lv_edit::transform::rotate(source, turns, kLimit);
    benchmark::DoNotOptimize(turned->picture.rgba.data());
  }
}
BENCHMARK(BM_QuarterTurn)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Flip(benchmark::State& state) {
  const lv_engine::Raster& source = lv_bench::screenshot_4k();
  const auto axis = static_cast<lv_edit::FlipAxis>(state.range(0));
  for (auto _ : state) {
    auto flipped = lv_edit::transform::flip(source, axis, kLimit);
    benchmark::DoNotOptimize(flipped->picture.rgba.data());
  }
}
BENCHMARK(BM_Flip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
