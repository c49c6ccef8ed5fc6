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

#include "lv_engine/encode.hpp"
#include "lv_ora/composite.hpp"
#include "lv_ora/writer.hpp"

namespace {

constexpr std::uint32_t kWidth = 3840, kHeight = 2160;

void fill(lv_engine::Raster& r, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
          std::array<std::uint8_t, 4> c) {
  for (std::uint32_t y = y0; y < std::min(y1, r.height); ++y)
    for (std::uint32_t x = x0; x < std::min(x1, r.width); ++x)
      std::copy(c.begin(), c.end(), &r.rgba[(std::size_t{y} * r.width + x) * 4]);
}

// A desktop gradient, two windows with rows of text-like marks, and a grainy photo panel.
lv_engine::Raster screenshot() {
  lv_engine::Raster r{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &r.rgba[(std::size_t{y} * kWidth + x) * 4];
      p[0] = std::uint8_t(40 + (x + y) * 60 / (kWidth + kHeight)), p[1] = 70, p[2] = 120, p[3] = 255;
    }
  std::uint32_t seed = 7;
  for (auto [wx, wy, ww, wh] :
       {std::array<std::uint32_t, 4>{120, 100, 2200, 1500}, {1900, 700, 1800, 1300}}) {
    fill(r, wx, wy, wx + ww, wy + wh, {246, 246, 246, 255});
    fill(r, wx, wy, wx + ww, wy + 56, {222, 222, 226, 255});
    for (std::uint32_t line = wy + 90; line + 20 < wy + wh - 20; line += 34)
      for (std::uint32_t x = wx + 40; x + 12 < wx + ww - 300;) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t word = 20 + (seed >> 26) * 4;
        for (std::uint32_t gx = x; gx < x + word; gx += 3)
          fill(r, gx, line + (seed >> (gx % 13) & 3), gx + 2, line + 18, {30, 30, 34, 255});
        x += word + 14;
      }
  }
  for (std::uint32_t y = 900; y < 1900; ++y)
    for (std::uint32_t x = 2000; x < 3600; ++x) {
      seed = seed * 1664525u + 1013904223u;
      std::uint8_t* p = &r.rgba[(std::size_t{y} * kWidth + x) * 4];
      p[0] = std::uint8_t(90 + x / 20 + (seed >> 28)), p[1] = std::uint8_t(120 + y / 25 + (seed >> 29));
      p[2] = std::uint8_t(60 + (seed >> 27)), p[3] = 255;
    }
  return r;
}

// Transparent but for a few boxes, arrows and a translucent highlight.
lv_engine::Raster annotations() {
  lv_engine::Raster r{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
  for (std::uint32_t i = 0; i < 6; ++i) {
    const std::uint32_t x = 300 + i * 560, y = 400 + i * 220;
    fill(r, x, y, x + 400, y + 8, {230, 40, 40, 255});
    fill(r, x, y + 250, x + 400, y + 258, {230, 40, 40, 255});
    fill(r, x, y, x + 8, y + 258, {230, 40, 40, 255});
    fill(r, x + 392, y, x + 400, y + 258, {230, 40, 40, 255});
    for (std::uint32_t t = 0; t < 300; ++t)
      fill(r, x + 400 + t, y + 300 + t, x + 412 + t, y + 312 + t, {40, 90, 230, 255});
  }
  fill(r, 600, 1900, 3000, 1980, {255, 230, 0, 100});
  return r;
}

const lv_ora::Document& document() {
  static const lv_ora::Document doc = [] {
    lv_ora::Document d{kWidth, kHeight, {}};
    d.layers.push_back({.name = "Background", .pixels = screenshot()});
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
