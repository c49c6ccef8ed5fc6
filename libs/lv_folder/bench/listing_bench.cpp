// Listing a folder of 5,000 pictures sorted by their pixel sizes, against ImageMagick's
// `identify -ping` reading the sizes of the same files. The target is at most 0.2 times identify.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv_base/child_process.hpp"
#include "lv_engine/encode.hpp"
#include "lv_folder/listing.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 5000;
const fs::path kIdentify = "/usr/bin/identify";

// A photo-like picture: smooth gradients with a little grain, so that JPEG and WebP sizes are typical.
lv_engine::Raster picture(std::uint32_t width, std::uint32_t height) {
  lv_engine::Raster r{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245 + 12345;
      std::uint8_t* p = &r.rgba[(std::size_t{y} * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / width + (noise >> 30));
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = static_cast<std::uint8_t>((x + y) / 8);
      p[3] = 255;
    }
  return r;
}

std::vector<std::uint8_t> encoded(const lv_engine::Raster& raster, lv_engine::encode::ExportKind kind) {
  auto bytes = lv_engine::encode::encode(raster, {kind, 85});
  if (!bytes) throw std::runtime_error("cannot encode a benchmark picture");
  return std::move(*bytes);
}

// Seven in ten files JPEG photos, two PNG screenshots, one WebP.
struct Fixture {
  fs::path dir = fs::temp_directory_path() / ("lv-folder-listing-bench-" + std::to_string(::getpid()));
  std::vector<std::string> files;

  Fixture() {
    fs::create_directories(dir);
    const std::vector<std::uint8_t> jpeg = encoded(picture(1600, 1200), lv_engine::encode::ExportKind::Jpeg);
    const std::vector<std::uint8_t> png = encoded(picture(800, 600), lv_engine::encode::ExportKind::Png);
    const std::vector<std::uint8_t> webp = encoded(picture(1024, 768), lv_engine::encode::ExportKind::WebpLossy);
    for (int i = 0; i < kFiles; ++i) {
      const int kind = i % 10;
      const auto& bytes = kind < 7 ? jpeg : kind < 9 ? png : webp;
      const char* ending = kind < 7 ? ".jpg" : kind < 9 ? ".png" : ".webp";
      const fs::path path = dir / ("picture-" + std::to_string(i) + ending);
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      files.push_back(path.string());
    }
  }
  ~Fixture() { fs::remove_all(dir); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ListFolderByDimensions(benchmark::State& state) {
  fixture();
  for (auto _ : state) {
    auto entries = lv_folder::scan(fixture().dir, lv_folder::SortKey::dimensions);
    if (!entries || entries->size() != kFiles || !entries->front().dimensions)
      state.SkipWithError("the listing lost files or sizes");
    benchmark::DoNotOptimize(entries);
  }
}
BENCHMARK(BM_ListFolderByDimensions)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_IdentifyPing(benchmark::State& state) {
  fixture();
  std::vector<std::string> arguments = {"-ping", "-format", "%w %h\n"};
  arguments.insert(arguments.end(), fixture().files.begin(), fixture().files.end());
  for (auto _ : state) {
    auto run = lv_base::run_child({kIdentify, arguments, {}, 1 << 20, std::chrono::minutes(5)});
    if (!run || run->end != lv_base::ChildOutcome::End::exited || run->status != 0)
      state.SkipWithError("identify failed (is imagemagick installed?)");
  }
}
BENCHMARK(BM_IdentifyPing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
