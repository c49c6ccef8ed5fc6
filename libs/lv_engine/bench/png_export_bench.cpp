// PNG export of a 4K screenshot: our fast RGBA PNG and our palette PNG, side by side with libpng's
// simplified writer at its default settings, reporting time and file size, on the benchmarks' shared
// screenshot.

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "lv_bench/screenshot.hpp"
#include "lv_engine/encode.hpp"

namespace {

constexpr std::uint32_t kWidth = 3840, kHeight = 2160;

void ours(benchmark::State& state, lv_engine::encode::ExportKind kind) {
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
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ours, png_palette_4k_screenshot, lv_engine::encode::ExportKind::PngPalette)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(libpng_default)
    ->Name("libpng_default/png_4k_screenshot")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
