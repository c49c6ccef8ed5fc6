// A warm thumbnail: the cache already holds it, so a request costs one hash, one file read and one
// time update. The target is at most 1 ms.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lv_folder/thumb_cache.hpp"

namespace {

namespace fs = std::filesystem;

void BM_ThumbnailHit(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("lv-folder-thumb-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const lv_folder::ThumbCache cache(dir, 1 << 30);
  const lv_folder::FolderEntry entry{"/home/user/Pictures/Screenshot 2026-01-01 at 10.00.00.png",
                                     "Screenshot 2026-01-01 at 10.00.00.png", 4'500'000, 1'767'261'600'000,
                                     std::nullopt};
  // About what a 256-pixel JPEG thumbnail of a screenshot weighs.
  if (!cache.put(entry, 256, std::vector<std::uint8_t>(18'000, 0x5A), "image/jpeg"))
    state.SkipWithError("cannot store the thumbnail");
  for (auto _ : state) {
    auto hit = cache.get_or_create(entry, 256, []() -> std::expected<lv_folder::Thumbnail, int> {
      return std::unexpected(1);
    });
    if (!hit) state.SkipWithError("the thumbnail was not found");
    benchmark::DoNotOptimize(hit);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ThumbnailHit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
