// Writing a 4K two-layer document (a screenshot and its annotations) as an OpenRaster archive, against
// encoding the same two layers to PNG with the engine's encoder alone. The archive adds the merged
// picture, its thumbnail, the second compression pass of the ZIP entries and the synced file; the
// ratio of the two is what a save costs over the bare encoding.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "lv_bench/screenshot.hpp"
#include "lv_engine/encode.hpp"
#include "lv_ora/composite.hpp"
#include "lv_ora/writer.hpp"

namespace {

constexpr std::uint32_t kWidth = 3840, kHeight = 2160;

// Transparent but for a few boxes, arrows and a translucent highlight.
lv_engine::Raster annotations() {
  lv_engine::Raster r{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
  for (std::uint32_t i = 0; i < 6; ++i) {
    const std::uint32_t x = 300 + i * 560, y = 400 + i * 220;
    lv_bench::fill(r, x, y, x + 400, y + 8, {230, 40, 40, 255});
    lv_bench::fill(r, x, y + 250, x + 400, y + 258, {230, 40, 40, 255});
    lv_bench::fill(r, x, y, x + 8, y + 258, {230, 40, 40, 255});
    lv_bench::fill(r, x + 392, y, x + 400, y + 258, {230, 40, 40, 255});
    for (std::uint32_t t = 0; t < 300; ++t)
      lv_bench::fill(r, x + 400 + t, y + 300 + t, x + 412 + t, y + 312 + t, {40, 90, 230, 255});
  }
  lv_bench::fill(r, 600, 1900, 3000, 1980, {255, 230, 0, 100});
  return r;
}

const lv_ora::Document& document() {
  static const lv_ora::Document doc = [] {
    lv_ora::Document d{kWidth, kHeight, {}};
    d.layers.push_back({.name = "Background", .pixels = lv_bench::screenshot_4k()});
    d.layers.push_back({.name = "Annotations", .pixels = annotations()});
    return d;
  }();
  return doc;
}

void BM_EncodeLayersOnly(benchmark::State& state) {
  const lv_ora::Document& doc = document();
  for (auto _ : state) {
    for (const lv_ora::Layer& layer : doc.layers) {
      auto png = lv_engine::encode::encode(layer.pixels, {.kind = lv_engine::encode::ExportKind::Png});
      if (!png) throw std::runtime_error(png.error().text());
      benchmark::DoNotOptimize(png->data());
    }
  }
}
BENCHMARK(BM_EncodeLayersOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The merged picture alone, on one thread.
void BM_Composite(benchmark::State& state) {
  const lv_ora::Document& doc = document();
  for (auto _ : state) benchmark::DoNotOptimize(lv_ora::composite(doc).rgba.data());
}
BENCHMARK(BM_Composite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteDocument(benchmark::State& state) {
  const lv_ora::Document& doc = document();
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("lv_ora_bench_" + std::to_string(::getpid()) + ".ora");
  for (auto _ : state) {
    auto written = lv_ora::write(path, doc);
    if (!written) throw std::runtime_error(written.error().text());
  }
  state.counters["bytes"] = double(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
