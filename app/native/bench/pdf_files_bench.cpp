// The PDF view's bulk bytes against the plain programs that move the same bytes: read_pdf of a 200 MB
// PDF against `cat` into /dev/null (target: at most 1.2 times), and storing a 2400 x 3100 page picture
// against `cp` of the same PNG (target: at most 1.1 times). Both read warm from the page cache; each
// side runs in the same process run, and the counters give the ratio to the best reference time.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv_base/child_process.hpp"
#include "lv_engine/encode.hpp"
#include "pdf/pdf_files.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path& folder() {
  static const fs::path dir = [] {
    fs::path path = fs::temp_directory_path() / ("lv-pdf-files-bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
    // Page pictures go to the private scratch base: keep them in the bench's own folder.
    fs::create_directories(path / "run");
    fs::permissions(path / "run", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (path / "run").c_str(), 1);
    return path;
  }();
  return dir;
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// 200 MB that do not compress: a PDF of scanned pages is mostly image data.
const fs::path& big_pdf() {
  static const fs::path path = [] {
    std::string bytes(200'000'000, '\0');
    std::mt19937_64 random(7);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      const std::uint64_t word = random();
      std::copy_n(reinterpret_cast<const char*>(&word), 8, bytes.data() + i);
    }
    std::copy_n("%PDF-1.7\n", 9, bytes.data());
    const fs::path file = folder() / "big.pdf";
    write_bytes(file, bytes);
    return file;
  }();
  return path;
}

// A rendered page as the front end sends it: a white page with text-like rows, at 200 dpi.
const std::string& page_png() {
  static const std::string bytes = [] {
    const std::uint32_t width = 2400, height = 3100;
    lv_engine::Raster page{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255)};
    std::mt19937 random(3);
    for (std::uint32_t y = 200; y + 40 < height - 200; y += 60) {
      for (std::uint32_t x = 200; x < width - 200; ++x) {
        if (random() % 3 != 0) continue;
        for (std::uint32_t row = y; row < y + 30; ++row) {
          std::uint8_t* pixel = &page.rgba[(std::size_t{row} * width + x) * 4];
          pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(random() % 120);
        }
      }
    }
    auto png = lv_engine::encode::encode(page, {.kind = lv_engine::encode::ExportKind::Png});
    if (!png) throw std::runtime_error("the page picture could not be made");
    return std::string(png->begin(), png->end());
  }();
  return bytes;
}

void run(const fs::path& program, std::vector<std::string> arguments) {
  auto outcome = lv_base::run_child({program, std::move(arguments), {}, 1 << 20, std::chrono::minutes(2)});
  if (!outcome || outcome->end != lv_base::ChildOutcome::End::exited || outcome->status != 0) {
    throw std::runtime_error(program.string() + " failed");
  }
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class Work>
double best_of(int runs, Work work) {
  double fastest = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    fastest = std::min(fastest, seconds_since(start));
  }
  return fastest;
}

void cat_big_pdf() { run("/bin/sh", {"-c", "cat \"$0\" > /dev/null", big_pdf().string()}); }

void copy_page_png() {
  run("/bin/cp", {(folder() / "page.png").string(), (folder() / "copied.png").string()});
}

void CatReference(benchmark::State& state) {
  cat_big_pdf();  // warms the cache
  for (auto _ : state) cat_big_pdf();
}
BENCHMARK(CatReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void ReadPdf200MB(benchmark::State& state) {
  cat_big_pdf();
  const double reference = best_of(10, cat_big_pdf);
  double fastest = 1e9;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto bytes = lv_app_lib::pdf::read_pdf_impl(big_pdf().native());
    if (!bytes || bytes->size() != 200'000'000) throw std::runtime_error("read_pdf failed");
    benchmark::DoNotOptimize(bytes->data());
    fastest = std::min(fastest, seconds_since(start));
  }
  state.counters["vs_cat"] = fastest / reference;
}
BENCHMARK(ReadPdf200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void CpReference(benchmark::State& state) {
  write_bytes(folder() / "page.png", page_png());
  for (auto _ : state) copy_page_png();
}
BENCHMARK(CpReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void WritePdfPage2400x3100(benchmark::State& state) {
  write_bytes(folder() / "page.png", page_png());
  const double reference = best_of(20, copy_page_png);
  const auto* png = reinterpret_cast<const std::uint8_t*>(page_png().data());
  double fastest = 1e9;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto stored = lv_app_lib::pdf::write_pdf_page_impl("/docs/Bench.pdf", 0, {png, page_png().size()});
    if (!stored) throw std::runtime_error("write_pdf_page failed");
    fastest = std::min(fastest, seconds_since(start));
  }
  state.counters["vs_cp"] = fastest / reference;
  state.counters["png_MB"] = static_cast<double>(page_png().size()) / 1e6;
}
BENCHMARK(WritePdfPage2400x3100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(folder(), ignored);
  return 0;
}
