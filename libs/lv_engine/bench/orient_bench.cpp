// Turning a 24-megapixel picture a quarter turn in place, side by side with the plain copy into a
// second buffer that it replaces (blocked, so that both sides stay in cache), which doubles the
// memory but moves each pixel once.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "lv_engine/decode.hpp"

namespace {

constexpr std::uint32_t kWidth = 6000, kHeight = 4000;

lv_engine::Raster picture() {
  lv_engine::Raster r{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
  for (std::size_t i = 0; i < r.rgba.size(); ++i) r.rgba[i] = std::uint8_t(i * 7);
  return r;
}

void BM_QuarterTurnInPlace(benchmark::State& state) {
  lv_engine::Raster r = picture();
  for (auto _ : state) {
    r = lv_engine::apply_exif(std::move(r), 6);
    benchmark::DoNotOptimize(r.rgba.data());
  }
}

void BM_QuarterTurnByCopy(benchmark::State& state) {
  const lv_engine::Raster in = picture();
  for (auto _ : state) {
    std::vector<std::uint8_t> out(in.rgba.size());
    constexpr std::size_t kBlock = 64;
    for (std::size_t y0 = 0; y0 < in.width; y0 += kBlock)
      for (std::size_t x0 = 0; x0 < in.height; x0 += kBlock)
        for (std::size_t y = y0; y < std::min<std::size_t>(y0 + kBlock, in.width); ++y)
          for (std::size_t x = x0; x < std::min<std::size_t>(x0 + kBlock, in.height); ++x)
            std::memcpy(&out[(y * in.height + x) * 4], &in.rgba[((in.height - 1 - x) * in.width + y) * 4], 4);
    benchmark::DoNotOptimize(out.data());
  }
}

}  // namespace

BENCHMARK(BM_QuarterTurnInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuarterTurnByCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
