// Opening a 4K layered document as a picture, against decoding the same merged PNG from memory. The
// archive adds opening the file, finding the entry and inflating it from the ZIP stream; the target is
// at most 1.1 times the bare decode.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv_bench/screenshot.hpp"
#include "lv_engine/png_read.hpp"
#include "lv_ora/composite.hpp"
#include "lv_ora/reader.hpp"
#include "lv_ora/writer.hpp"

namespace {

constexpr std::uint32_t kWidth = 3840, kHeight = 2160;

struct Fixture {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("lv-ora-read-bench-" + std::to_string(::getpid()) + ".ora");
  std::vector<std::uint8_t> png;

  Fixture() {
    lv_ora::Document document{kWidth, kHeight, {}};
    lv_ora::Layer layer;
    layer.name = "Background";
    layer.pixels = lv_bench::screenshot_4k();
    document.layers.push_back(std::move(layer));
    if (!lv_ora::write(path, document)) throw std::runtime_error("cannot write the benchmark document");
    auto merged = lv_ora::encode_png(lv_ora::composite(document));
    if (!merged) throw std::runtime_error("cannot encode the merged picture");
    png = std::move(*merged);
  }
  ~Fixture() { std::filesystem::remove(path); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ReadMerged(benchmark::State& state) {
  const lv_ora::Limits limits = lv_ora::Limits::for_pixel_limit(268'435'456);
  for (auto _ : state) {
    auto merged = lv_ora::read_merged(fixture().path, limits);
    if (!merged) state.SkipWithError(merged.error().text().c_str());
    benchmark::DoNotOptimize(merged);
  }
}

void BM_DecodePng(benchmark::State& state) {
  for (auto _ : state) {
    auto reader = lv_engine::PngReader::open(fixture().png);
    if (!reader) state.SkipWithError(reader.error().text().c_str());
    auto pixels = reader->read_pixels();
    benchmark::DoNotOptimize(pixels);
  }
}

// The archive's share alone: the merged entry inflated out of the ZIP stream, not decoded.
void BM_ReadArchive(benchmark::State& state) {
  for (auto _ : state) {
    auto found = lv_ora::read_extra(fixture().path, "mergedimage.png", 1ull << 32);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_ReadArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMerged)->Unit(benchmark::kMillisecond);

}  // namespace

// The document is made before any timing starts.
int main(int argc, char** argv) {
  fixture();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
