// Opening a 24-megapixel photo: the pyramid must add little to the decode (target: at most 8 % of
// it), hold little beside level 0 (target: resident memory within 1.4x the RGBA size), and serve any
// tile as one copy of at most 1 MiB. The decode reference is libjpeg-turbo's own decode of the same
// picture to RGBA, the floor any JPEG decoder of ours stands on.

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "lv_engine/pyramid.hpp"

namespace {

using lv_engine::Pyramid;
using lv_engine::Raster;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t width = 6000;
constexpr std::uint32_t height = 4000;

// Smooth gradients with grain, so the JPEG compresses like a photo rather than like a flat colour.
Raster photo_like() {
  Raster r{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  std::minstd_rand grain(7);
  std::uint8_t* p = r.rgba.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x, p += 4) {
      const int noise = static_cast<int>(grain() % 16);
      p[0] = static_cast<std::uint8_t>((x * 255 / width + noise) & 0xff);
      p[1] = static_cast<std::uint8_t>((y * 255 / height + noise) & 0xff);
      p[2] = static_cast<std::uint8_t>(((x + y) / 40 + noise) & 0xff);
      p[3] = 255;
    }
  }
  return r;
}

const Raster& source() {
  static const Raster picture = photo_like();
  return picture;
}

const std::vector<unsigned char>& jpeg() {
  static const std::vector<unsigned char> bytes = [] {
    tjhandle encoder = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompress2(encoder, source().rgba.data(), width, 0, height, TJPF_RGBA, &out, &size, TJSAMP_420, 90,
                    TJFLAG_FASTDCT) != 0) {
      throw std::runtime_error(tjGetErrorStr2(encoder));
    }
    std::vector<unsigned char> copy(out, out + size);
    tjFree(out);
    tjDestroy(encoder);
    return copy;
  }();
  return bytes;
}

Raster decode_reference() {
  tjhandle decoder = tjInitDecompress();
  Raster r{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  if (tjDecompress2(decoder, jpeg().data(), jpeg().size(), r.rgba.data(), width, 0, height, TJPF_RGBA, 0) !=
      0) {
    throw std::runtime_error(tjGetErrorStr2(decoder));
  }
  tjDestroy(decoder);
  return r;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Mean time of libjpeg-turbo decoding the picture, measured once for the ratio below.
double decode_seconds() {
  static const double mean = [] {
    constexpr int runs = 3;
    double total = 0;
    for (int i = 0; i < runs; ++i) {
      const auto start = Clock::now();
      benchmark::DoNotOptimize(decode_reference());
      total += seconds_since(start);
    }
    return total / runs;
  }();
  return mean;
}

std::uint64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

void JpegDecodeReference(benchmark::State& state) {
  jpeg();
  for (auto _ : state) benchmark::DoNotOptimize(decode_reference());
  state.counters["jpeg_MB"] = static_cast<double>(jpeg().size()) / 1e6;
}

void FullCopyReference(benchmark::State& state) {
  for (auto _ : state) {
    Raster copy = source();
    benchmark::DoNotOptimize(copy.rgba.data());
  }
}

// state.range(0): the most threads the pyramid may use (0: all cores). CI machines may have two.
void PyramidBuild(benchmark::State& state) {
  std::optional<tbb::global_control> limit;
  if (state.range(0) > 0) {
    limit.emplace(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  }
  const double decode = decode_seconds();
  double built = 0;
  for (auto _ : state) {
    Raster level0 = source();  // the decoder's output, handed over whole
    const auto start = Clock::now();
    Pyramid pyramid = Pyramid::build(std::move(level0));
    const double elapsed = seconds_since(start);
    state.SetIterationTime(elapsed);
    built += elapsed;
    benchmark::DoNotOptimize(pyramid.levels().data());
  }
  state.counters["vs_jpeg_decode"] = built / static_cast<double>(state.iterations()) / decode;
}

// Resident memory of one open picture against its RGBA size, measured as the process sees it.
void PyramidResidentMemory(benchmark::State& state) {
  const double rgba = static_cast<double>(source().rgba.size());
  double ratio = 0;
  double accounted = 0;
  for (auto _ : state) {
    source();
    const std::uint64_t before = resident_bytes();
    Pyramid pyramid = Pyramid::build(Raster(source()));
    ratio = static_cast<double>(resident_bytes() - before) / rgba;
    accounted = static_cast<double>(pyramid.memory_bytes()) / rgba;
  }
  state.counters["rss_ratio"] = ratio;
  state.counters["accounted_ratio"] = accounted;
}

void TileFetch(benchmark::State& state) {
  static const Pyramid pyramid = Pyramid::build(Raster(source()));
  std::size_t largest = 0;
  std::uint32_t col = 0;
  for (auto _ : state) {
    auto tile = pyramid.tile_rgba(0, col, 3);
    largest = std::max(largest, tile->size());
    col = (col + 1) % pyramid.infos()[0].cols;
    benchmark::DoNotOptimize(tile->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 512 * 512 * 4);
  state.counters["largest_tile_KiB"] = static_cast<double>(largest) / 1024;
}

// First, before other benchmarks leave freed memory in the allocator's hands.
BENCHMARK(PyramidResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegDecodeReference)->Unit(benchmark::kMillisecond);
BENCHMARK(FullCopyReference)->Unit(benchmark::kMillisecond);
BENCHMARK(PyramidBuild)->Arg(0)->Arg(2)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TileFetch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
