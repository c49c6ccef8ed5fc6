// Thumbnails (longer side 256) of a folder of 24-megapixel JPEG photographs, side by side with the
// `vipsthumbnail` program on the same files: one call of it for the whole folder, against our
// thumbnail of each file in turn on one thread, and against the four at a time that the program's
// thumbnail workers make. The photographs are made once, into a scratch folder.
//
// The rows named "against_vipsthumbnail" run the program and ours in turn, so that a passing load falls
// on both alike: their ratio is the figure to watch. The floor row puts libjpeg-turbo's own decode at an
// eighth of the size, from bytes already in memory, in ours' place: every thumbnail of such a photograph
// must read all of its entropy-coded data, which no scaling skips.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lv_base/private_temp.hpp"
#include "lv_bench/side_by_side.hpp"
#include "lv_engine/thumbnail.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 6000, kHeight = 4000, kPhotos = 4;
constexpr const char* kVipsThumbnail = "/usr/bin/vipsthumbnail";

fs::path scratch_folder(const std::string& name) {
  auto base = lv_base::private_temp_base();
  if (!base) throw std::runtime_error("no scratch folder: " + base.error().message);
  auto dir = lv_base::ensure_private_dir(*base / name);
  if (!dir) throw std::runtime_error("no scratch folder: " + dir.error().message);
  return *dir;
}

// Smooth light with fine grain, like a photograph at ISO 400: enough detail that the entropy decoder
// has a real photograph's work.
std::vector<std::uint8_t> photo_pixels(int seed) {
  std::vector<std::uint8_t> rgb(std::size_t{kWidth} * kHeight * 3);
  std::uint32_t noise = std::uint32_t(seed) * 2654435761u + 1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      std::uint8_t* p = &rgb[(std::size_t(y) * kWidth + x) * 3];
      const int grain = int(noise >> 27) - 16;
      p[0] = std::uint8_t(std::clamp(x * 200 / kWidth + 30 + grain, 0, 255));
      p[1] = std::uint8_t(std::clamp(y * 200 / kHeight + 20 + grain, 0, 255));
      p[2] = std::uint8_t(std::clamp(((x / 50 + y / 50 + seed) % 2) * 80 + 60 + grain / 2, 0, 255));
    }
  return rgb;
}

const std::vector<fs::path>& photos() {
  static const std::vector<fs::path> files = [] {
    const fs::path folder = scratch_folder("bench-photos-24mp");
    std::vector<fs::path> out;
    tjhandle tj = tjInitCompress();
    for (int i = 0; i < kPhotos; ++i) {
      const fs::path path = folder / ("photo-" + std::to_string(i) + ".jpg");
      out.push_back(path);
      if (fs::exists(path)) continue;  // made by an earlier run
      const auto rgb = photo_pixels(i);
      unsigned char* jpeg = nullptr;
      unsigned long size = 0;
      if (tjCompress2(tj, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0) != 0)
        throw std::runtime_error("jpeg encode failed");
      const fs::path partial = path.string() + ".part";
      std::ofstream(partial, std::ios::binary)
          .write(reinterpret_cast<const char*>(jpeg), std::streamsize(size));
      tjFree(jpeg);
      fs::rename(partial, path);
    }
    tjDestroy(tj);
    return out;
  }();
  return files;
}

// Wall time per photograph (the inverse of photographs per second).
benchmark::Counter time_per_photo() {
  return benchmark::Counter(kPhotos,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void lorvane_thumbnails(benchmark::State& state) {
  const auto& files = photos();
  for (auto _ : state)
    for (const fs::path& file : files) {
      auto thumb = lv_engine::encode::thumbnail(file, 256);
      if (!thumb) state.SkipWithError(thumb.error().text().c_str());
      benchmark::DoNotOptimize(thumb->bytes.data());
    }
  state.counters["per_photo"] = time_per_photo();
}

// As the program's four thumbnail workers do: each photograph on a thread of its own.
void lorvane_thumbnails_four_at_a_time(benchmark::State& state) {
  const auto& files = photos();
  for (auto _ : state) {
    std::vector<std::string> failures(files.size());
    {
      std::vector<std::jthread> workers;
      for (std::size_t i = 0; i < files.size(); ++i) {
        workers.emplace_back([&, i] {
          auto thumb = lv_engine::encode::thumbnail(files[i], 256);
          if (!thumb) failures[i] = thumb.error().text();
          else benchmark::DoNotOptimize(thumb->bytes.data());
        });
      }
    }
    for (const std::string& failure : failures) {
      if (!failure.empty()) state.SkipWithError(failure.c_str());
    }
  }
  state.counters["per_photo"] = time_per_photo();
}

bool vipsthumbnail_installed(benchmark::State& state) {
  if (access(kVipsThumbnail, X_OK) == 0) return true;
  state.SkipWithError(
      "vipsthumbnail is not installed (Debian package libvips-tools; `make bench` installs it)");
  return false;
}

// One call of vipsthumbnail for the four photographs; false when it could not start or failed.
bool run_vipsthumbnail() {
  static const fs::path out = scratch_folder("bench-vips-thumbs");
  std::vector<std::string> args = {kVipsThumbnail, "--size", "256", "-o", (out / "%s.jpg[Q=80]").string()};
  for (const fs::path& file : photos()) args.push_back(file.string());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, kVipsThumbnail, nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void vipsthumbnail_program(benchmark::State& state) {
  if (!vipsthumbnail_installed(state)) return;
  photos();
  for (auto _ : state) {
    if (!run_vipsthumbnail()) state.SkipWithError("vipsthumbnail failed");
  }
  state.counters["per_photo"] = time_per_photo();
}

void against_vipsthumbnail(benchmark::State& state, const std::function<void()>& ours) {
  if (!vipsthumbnail_installed(state)) return;
  photos();
  lv_bench::compare_side_by_side(
      state,
      [&] {
        if (!run_vipsthumbnail()) state.SkipWithError("vipsthumbnail failed");
      },
      ours);
}

void one_at_a_time_against_vipsthumbnail(benchmark::State& state) {
  against_vipsthumbnail(state, [&] {
    for (const fs::path& file : photos()) {
      auto thumb = lv_engine::encode::thumbnail(file, 256);
      if (!thumb) state.SkipWithError(thumb.error().text().c_str());
    }
  });
}

void four_at_a_time_against_vipsthumbnail(benchmark::State& state) {
  against_vipsthumbnail(state, [&] {
    std::vector<std::jthread> workers;
    for (const fs::path& file : photos()) {
      workers.emplace_back([&state, &file] {
        if (!lv_engine::encode::thumbnail(file, 256)) state.SkipWithError("thumbnail failed");
      });
    }
  });
}

// libjpeg-turbo decoding each photograph, already in memory, at an eighth of its size, one at a time.
void reduced_decode_floor_against_vipsthumbnail(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> files;
  for (const fs::path& file : photos()) {
    std::ifstream in(file, std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::uint8_t> pixels(std::size_t{kWidth / 8} * (kHeight / 8) * 4);
  tjhandle tj = tjInitDecompress();
  against_vipsthumbnail(state, [&] {
    for (const auto& bytes : files) {
      if (tjDecompress2(tj, bytes.data(), bytes.size(), pixels.data(), kWidth / 8, 0, kHeight / 8, TJPF_RGBA,
                        0) != 0)
        state.SkipWithError("libjpeg-turbo failed");
    }
  });
  tjDestroy(tj);
}

BENCHMARK(lorvane_thumbnails)
    ->Name("thumbnail/4x24mp_jpeg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(lorvane_thumbnails_four_at_a_time)
    ->Name("thumbnail/4x24mp_jpeg_four_at_a_time")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(vipsthumbnail_program)
    ->Name("vipsthumbnail/4x24mp_jpeg")
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(one_at_a_time_against_vipsthumbnail)
    ->Name("thumbnail/4x24mp_jpeg_one_at_a_time_against_vipsthumbnail")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(7);
BENCHMARK(four_at_a_time_against_vipsthumbnail)
    ->Name("thumbnail/4x24mp_jpeg_four_at_a_time_against_vipsthumbnail")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(7);
BENCHMARK(reduced_decode_floor_against_vipsthumbnail)
    ->Name("floor/4x24mp_jpeg_libjpeg_turbo_eighth_decode_against_vipsthumbnail")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
