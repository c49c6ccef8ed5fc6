// Export size estimates of an annotated 4000 x 3000 screenshot against encoding the whole flattened
// picture in the same format. A first estimate of a state renders the picture once and keeps a sample
// of about a million pixels; every later estimate of that state, in any format or quality, encodes
// only the sample. Each estimate reports its time as a share of the full encode ("of_full_encode") and
// its answer as a share of the full encode's size ("of_full_bytes").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "documents/export_estimate.hpp"
#include "documents/render_pipeline.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_bench/annotations.hpp"
#include "lv_bench/screenshot.hpp"
#include "lv_engine/encode.hpp"

namespace {

namespace documents = lv_app_lib::documents;
using documents::ExportKind;
using documents::ExportOptions;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWidth = 4000, kHeight = 3000;

// The 4K screenshot repeated to fill the larger picture.
lv_engine::Raster screenshot_4000x3000() {
  const lv_engine::Raster& tile = lv_bench::screenshot_4k();
  lv_engine::Raster picture{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x)
      std::copy_n(&tile.rgba[(std::size_t{y % tile.height} * tile.width + x % tile.width) * 4], 4,
                  &picture.rgba[(std::size_t{y} * kWidth + x) * 4]);
  return picture;
}

struct Open {
  lv_app_lib::AppState state{std::uint64_t{4} << 30};
  std::uint64_t doc_id = 0;
  std::vector<lv_annotate::model::Annotation> annotations = lv_bench::mixed_annotations();
  lv_engine::Raster flat;  // what a full export encodes

  Open() {
    auto summary = state.store.insert_derived(screenshot_4000x3000(), "screenshot");
    if (!summary) throw std::runtime_error(summary.error().text());
    doc_id = summary->doc_id;
    // Also the warm-up: the font scan and the first parse of each emoji drawing happen once per process.
    auto rendered = documents::render_pipeline(state, doc_id, annotations, std::nullopt, std::nullopt);
    if (!rendered) throw std::runtime_error(rendered.error().message);
    flat = lv_engine::Raster{rendered->width, rendered->height, std::move(rendered->pixels)};
  }
};

Open& open() {
  static Open opened;
  return opened;
}

struct Kind {
  const char* name;
  ExportOptions options;
};

const Kind kinds[] = {
    {"png", {ExportKind::png}},
    {"jpeg_q90", {ExportKind::jpeg, 90}},
    {"webp_q90", {ExportKind::webp, 90}},
    {"webp_lossless", {ExportKind::webp, std::nullopt, true}},
    {"png_palette", {ExportKind::png, std::nullopt, std::nullopt, true}},
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct FullEncode {
  double seconds = 1e9;  // the best of a few
  std::uint64_t bytes = 0;
};

// The yardstick of the estimates.
FullEncode full_encode_once(const ExportOptions& options) {
  auto format = documents::flat_format(options);
  if (!format) throw std::runtime_error(format.error().message);
  FullEncode full;
  for (int run = 0; run < 3; ++run) {
    const auto start = Clock::now();
    auto encoded = lv_engine::encode::encode(open().flat, *format);
    if (!encoded) throw std::runtime_error(encoded.error().text());
    full.seconds = std::min(full.seconds, seconds_since(start));
    full.bytes = encoded->size();
  }
  return full;
}

void full_encode(benchmark::State& state, const ExportOptions& options) {
  auto format = documents::flat_format(options);
  if (!format) throw std::runtime_error(format.error().message);
  for (auto _ : state) {
    auto encoded = lv_engine::encode::encode(open().flat, *format);
    if (!encoded) throw std::runtime_error(encoded.error().text());
    state.counters["bytes"] = double(encoded->size());
  }
}

// `fresh_state`: every estimate comes to a state not estimated before (an empty cache), so it renders;
// otherwise the state was estimated before, in another format.
void estimate(benchmark::State& state, const ExportOptions& options, bool fresh_state) {
  Open& o = open();
  const FullEncode full = full_encode_once(options);
  const auto run = [&](documents::SampleCache& cache, const ExportOptions& chosen) {
    auto estimated =
        documents::estimate_impl(o.state, cache, o.doc_id, o.annotations, std::nullopt, chosen, std::nullopt);
    if (!estimated) throw std::runtime_error(estimated.error().message);
    return *estimated;
  };
  documents::SampleCache warm;
  run(warm, ExportOptions{ExportKind::tiff});
  double timed = 0;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    documents::SampleCache fresh;
    const auto start = Clock::now();
    bytes = run(fresh_state ? fresh : warm, options);
    timed += seconds_since(start);
  }
  state.counters["of_full_encode"] = timed / double(state.iterations()) / full.seconds;
  state.counters["full_encode_ms"] = full.seconds * 1000;
  state.counters["of_full_bytes"] = double(bytes) / double(full.bytes);
}

const bool registered = [] {
  for (const Kind& kind : kinds) {
    const std::string name = kind.name;
    benchmark::RegisterBenchmark(("full_encode/" + name).c_str(), full_encode, kind.options)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1);
    benchmark::RegisterBenchmark(("estimate_same_state/" + name).c_str(), estimate, kind.options, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1);
    benchmark::RegisterBenchmark(("estimate_new_state/" + name).c_str(), estimate, kind.options, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
