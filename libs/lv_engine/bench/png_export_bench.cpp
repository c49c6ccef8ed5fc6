// PNG export of a 4K screenshot: our RGBA PNG (target: at most libpng's size in at most 0.15x its time)
// and our palette PNG, side by side with libpng's simplified writer at its default settings, reporting
// time and file size, on the benchmarks' shared screenshot. The RGBA PNG also runs on one thread, the
// work it costs whatever the machine's load.

#include <benchmark/benchmark.h>
#include <png.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "lv_bench/screenshot.hpp"
#include "lv_engine/encode.hpp"

namespace {

constexpr std::uint32_t kWidth = 3840, kHeight = 2160;

// state.range(0): the most threads the encoder may use (0: all cores).
void ours(benchmark::State& state, lv_engine::encode::ExportKind kind) {
  std::optional<tbb::global_control> limit;
  if (state.range(0) > 0)
    limit.emplace(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = lv_engine::encode::encode(lv_bench::screenshot_4k(), {kind, 90});
    if (!bytes) {
      state.SkipWithError(bytes.error().text().c_str());
      return;
    }
    size = bytes->size();
  }
  state.counters["bytes"] = double(size);
}

void libpng_default(benchmark::State& state) {
  const lv_engine::Raster& r = lv_bench::screenshot_4k();
  std::size_t size = 0;
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = r.width;
    image.height = r.height;
    image.format = PNG_FORMAT_RGBA;
    // Room for the worst case, so that libpng compresses once (a null buffer would only measure).
    png_alloc_size_t length = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<std::uint8_t> out(length);
    if (!png_image_write_to_memory(&image, out.data(), &length, 0, r.rgba.data(), 0, nullptr))
      state.SkipWithError(image.message);
    size = length;
  }
  state.counters["bytes"] = double(size);
}

BENCHMARK_CAPTURE(ours, png_4k_screenshot, lv_engine::encode::ExportKind::Png)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ours, png_palette_4k_screenshot, lv_engine::encode::ExportKind::PngPalette)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(libpng_default)
    ->Name("libpng_default/png_4k_screenshot")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
