// Exporting a 4K screenshot with 200 annotations of every kind, and saving it as a layered document,
// against encoding the bare screenshot as PNG. On top of that encoding, an export copies the picture out
// of the store, draws the annotations, checks the redactions and writes through a synced temporary
// file; a save encodes two layers, the merged picture, its thumbnail and the PNG source, and zips them.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <variant>

#include "documents/document_file.hpp"
#include "documents/flat_export.hpp"
#include "documents/render_pipeline.hpp"
#include "encode/png_writer.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_base/sibling_temp.hpp"
#include "lv_bench/annotations.hpp"
#include "lv_bench/screenshot.hpp"
#include "lv_bench/side_by_side.hpp"
#include "lv_engine/encode.hpp"

namespace {

namespace fs = std::filesystem;
using lv_app_lib::AppState;

struct Open {
  AppState state{std::uint64_t{4} << 30};
  std::uint64_t doc_id = 0;
  std::vector<lv_annotate::model::Annotation> annotations = lv_bench::mixed_annotations();
  fs::path folder = fs::temp_directory_path() / ("lv_export_bench_" + std::to_string(::getpid()));

  Open() {
    auto summary = state.store.insert_derived(lv_bench::screenshot_4k(), "screenshot");
    if (!summary) throw std::runtime_error(summary.error().text());
    doc_id = summary->doc_id;
    fs::create_directories(folder);
    // The font scan and the first parse of each emoji drawing happen once per process: not timed.
    if (!lv_app_lib::documents::render_pipeline(state, doc_id, annotations, std::nullopt, std::nullopt)) {
      throw std::runtime_error("the warm-up render failed");
    }
  }
  ~Open() { fs::remove_all(folder); }
};

// CPU time of the whole process, every thread counted: on a loaded machine the wall time of a run that
// uses several cores says little, the work it did does.
double process_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Sets the "cpu_ms" counter, per iteration, when it goes out of scope after the timed loop.
struct CpuCounter {
  benchmark::State& state;
  double started = process_cpu_ms();
  ~CpuCounter() {
    state.counters["cpu_ms"] =
        (process_cpu_ms() - started) / double(std::max<std::int64_t>(1, state.iterations()));
  }
};

Open& open() {
  static Open opened;
  return opened;
}

void encode_png(benchmark::State& state) {
  const lv_engine::Raster& picture = lv_bench::screenshot_4k();
  const CpuCounter cpu{state};
  for (auto _ : state) {
    auto png = lv_engine::encode::encode(picture, {.kind = lv_engine::encode::ExportKind::Png});
    if (!png) throw std::runtime_error(png.error().text());
    benchmark::DoNotOptimize(png->data());
  }
}

// The same picture through libpng on one core, at the same level with its adaptive filters: what the
// engine's PNG encoder was before it used every core.
void encode_png_libpng(benchmark::State& state) {
  const lv_engine::Raster& picture = lv_bench::screenshot_4k();
  const lv_engine::encode::PngLayout layout{
      .width = picture.width, .height = picture.height, .compression_level = 1};
  const CpuCounter cpu{state};
  for (auto _ : state) {
    auto png = lv_engine::encode::write_png(layout, picture.rgba, std::size_t{picture.width} * 4);
    if (!png) throw std::runtime_error(png.error());
    benchmark::DoNotOptimize(png->data());
  }
}

void export_png(benchmark::State& state) {
  Open& o = open();
  const std::string out = (o.folder / "export.png").string();
  const CpuCounter cpu{state};
  for (auto _ : state) {
    auto report = lv_app_lib::documents::export_impl(o.state, o.doc_id, o.annotations, out, std::nullopt,
                                                     std::nullopt, std::nullopt);
    if (!report) throw std::runtime_error(report.error().message);
    state.counters["render_ms"] = report->render_ms;
    state.counters["encode_ms"] = report->encode_ms;
  }
}

// The export and the bare encoding in turn, so that a passing load falls on both alike: the ratio is the
// figure to watch. The export's own split (drawing before the encoding starts, encoding with the last of
// the drawing beside it) comes from its report.
void export_against_bare_encode(benchmark::State& state) {
  Open& o = open();
  const lv_engine::Raster& picture = lv_bench::screenshot_4k();
  const std::string out = (o.folder / "export.png").string();
  std::vector<double> render_ms, encode_ms;
  lv_bench::compare_side_by_side(
      state,
      [&] {
        auto png = lv_engine::encode::encode(picture, {.kind = lv_engine::encode::ExportKind::Png});
        if (!png) throw std::runtime_error(png.error().text());
        benchmark::DoNotOptimize(png->data());
      },
      [&] {
        auto report = lv_app_lib::documents::export_impl(o.state, o.doc_id, o.annotations, out, std::nullopt,
                                                         std::nullopt, std::nullopt);
        if (!report) throw std::runtime_error(report.error().message);
        render_ms.push_back(report->render_ms);
        encode_ms.push_back(report->encode_ms);
      });
  state.counters["render_median_ms"] = lv_bench::median(render_ms);
  state.counters["encode_median_ms"] = lv_bench::median(encode_ms);
}

// What an export cannot skip beside the bare encoding, in turn with it: the annotated picture, drawn
// beforehand, encoded (annotations add edges, shadows and gradients, which deflate worse), then written
// through a synced temporary file as every export is. The floor under the export's ratio.
void annotated_encode_and_write_against_bare_encode(benchmark::State& state) {
  Open& o = open();
  const lv_engine::Raster& picture = lv_bench::screenshot_4k();
  auto drawn =
      lv_app_lib::documents::render_pipeline(o.state, o.doc_id, o.annotations, std::nullopt, std::nullopt);
  if (!drawn) throw std::runtime_error(drawn.error().message);
  const lv_engine::Raster annotated{drawn->width, drawn->height, std::move(drawn->pixels)};
  const auto encode = [](const lv_engine::Raster& raster) {
    auto png = lv_engine::encode::encode(raster, {.kind = lv_engine::encode::ExportKind::Png});
    if (!png) throw std::runtime_error(png.error().text());
    return std::move(*png);
  };
  const fs::path out = o.folder / "floor.png";
  std::vector<double> encode_ms;
  lv_bench::compare_side_by_side(
      state, [&] { benchmark::DoNotOptimize(encode(picture).data()); },
      [&] {
        const auto started = std::chrono::steady_clock::now();
        const auto png = encode(annotated);
        encode_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        if (!lv_base::replace_file(out, ".lv-tmp", png)) throw std::runtime_error("the write failed");
      });
  state.counters["encode_median_ms"] = lv_bench::median(encode_ms);
}

// Where an export's time goes, each step alone and in turn with the bare encoding, wall and processor
// time: the copy out of the store, the drawing with every row finished (straight again) but nothing
// encoded, the drawn picture encoded in memory, that PNG written through a synced temporary file and
// written plainly (the difference is the sync), and the whole export. The bare encoding writes no file;
// the export must.
void export_steps(benchmark::State& state) {
  Open& o = open();
  const lv_engine::Raster& picture = lv_bench::screenshot_4k();
  const fs::path out = o.folder / "steps.png";
  struct Step {
    const char* name;
    std::function<void()> run;
    std::vector<double> wall_ms{}, cpu_ms{};
  };
  lv_engine::Raster drawn;
  std::vector<std::uint8_t> png;
  const auto encode = [](const lv_engine::Raster& raster) {
    auto encoded = lv_engine::encode::encode(raster, {.kind = lv_engine::encode::ExportKind::Png});
    if (!encoded) throw std::runtime_error(encoded.error().text());
    return std::move(*encoded);
  };
  std::vector<Step> steps;
  std::size_t bare_bytes = 0;
  steps.push_back({"bare_encode", [&] { bare_bytes = encode(picture).size(); }});
  steps.push_back({"copy", [&] {
                     auto copy = o.state.store.full_image(o.doc_id);
                     if (!copy) throw std::runtime_error(copy.error().text());
                     drawn = std::move(*copy);
                   }});
  steps.push_back({"draw", [&] {
                     if (!lv_app_lib::documents::burn_in(o.state, drawn, o.annotations))
                       throw std::runtime_error("the drawing failed");
                   }});
  steps.push_back({"annotated_encode", [&] { png = encode(drawn); }});
  steps.push_back({"write_synced", [&] {
                     if (!lv_base::replace_file(out, ".lv-tmp", png))
                       throw std::runtime_error("the write failed");
                   }});
  steps.push_back({"write_unsynced", [&] {
                     std::ofstream file(o.folder / "unsynced.png", std::ios::binary | std::ios::trunc);
                     file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
                     if (!file.flush()) throw std::runtime_error("the write failed");
                   }});
  std::vector<double> drawing_ms, encoding_ms;
  steps.push_back({"export", [&] {
                     auto report =
                         lv_app_lib::documents::export_impl(o.state, o.doc_id, o.annotations, out.string(),
                                                            std::nullopt, std::nullopt, std::nullopt);
                     if (!report) throw std::runtime_error(report.error().message);
                     drawing_ms.push_back(report->render_ms);
                     encoding_ms.push_back(report->encode_ms);
                   }});
  for (auto _ : state) {
    for (Step& step : steps) {
      const double cpu = lv_bench::cpu_seconds();
      const auto started = std::chrono::steady_clock::now();
      step.run();
      step.wall_ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
      step.cpu_ms.push_back((lv_bench::cpu_seconds() - cpu) * 1e3);
    }
  }
  for (const Step& step : steps) {
    state.counters[std::string(step.name) + "_ms"] = lv_bench::median(step.wall_ms);
    state.counters[std::string(step.name) + "_cpu_ms"] = lv_bench::median(step.cpu_ms);
  }
  // The export's own split: drawing until the compression starts, then the compression with the last
  // marks laid down and the file written beside it; the rest is the copy, the sync and the rename.
  state.counters["export_drawing_ms"] = lv_bench::median(drawing_ms);
  state.counters["export_encoding_ms"] = lv_bench::median(encoding_ms);
  state.counters["bare_bytes"] = double(bare_bytes);
  state.counters["annotated_bytes"] = double(png.size());
}

// The drawing of the 200 annotations split by kind: each kind's share drawn alone on a fresh copy, every
// row finished, in turn with the whole set and with none at all.
void draw_by_kind(benchmark::State& state) {
  Open& o = open();
  std::map<std::string, std::vector<lv_annotate::model::Annotation>> by_kind;
  for (const auto& a : o.annotations) by_kind[std::string(a.kind_name())].push_back(a);
  by_kind["all"] = o.annotations;
  by_kind["none"] = {};  // what a drawing costs whatever it draws: the passes over every row
  std::map<std::string, std::vector<double>> wall_ms, cpu_ms;
  for (auto _ : state) {
    for (const auto& [kind, annotations] : by_kind) {
      auto canvas = o.state.store.full_image(o.doc_id);
      if (!canvas) throw std::runtime_error(canvas.error().text());
      const double cpu = lv_bench::cpu_seconds();
      const auto started = std::chrono::steady_clock::now();
      if (!lv_app_lib::documents::burn_in(o.state, *canvas, annotations))
        throw std::runtime_error("the drawing failed");
      wall_ms[kind].push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
      cpu_ms[kind].push_back((lv_bench::cpu_seconds() - cpu) * 1e3);
    }
  }
  for (const auto& [kind, annotations] : by_kind) {
    state.counters[kind + "_ms"] = lv_bench::median(wall_ms[kind]);
    state.counters[kind + "_cpu_ms"] = lv_bench::median(cpu_ms[kind]);
  }
}

// With `redactions` false the annotations are the same less their 32 redactions: the background is then the
// picture itself, stored from the source entry's PNG.
void save_document(benchmark::State& state, bool redactions) {
  Open& o = open();
  lv_base::json::Json sent = lv_base::json::Json::array();
  for (const auto& a : o.annotations) {
    const bool redaction = std::holds_alternative<lv_annotate::model::Annotation::Redaction>(a.kind);
    if (redactions || !redaction) sent.push_back(lv_annotate::model::to_json(a));
  }
  const lv_app_lib::documents::SaveRequest request{o.doc_id, std::nullopt, sent, std::nullopt};
  const std::string out = (o.folder / "saved.lorvane").string();
  const CpuCounter cpu{state};
  for (auto _ : state) {
    auto saved = lv_app_lib::documents::save_document_impl(o.state, request, out);
    if (!saved) throw std::runtime_error(saved.error().message);
  }
  state.counters["bytes"] = double(fs::file_size(out));
}

BENCHMARK(encode_png)->Name("encode_png/bare_4k")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(encode_png_libpng)
    ->Name("encode_png/libpng_one_core_4k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(export_png)
    ->Name("export_png/200_annotations_4k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(export_against_bare_encode)
    ->Name("export_png/200_annotations_4k_against_bare_encode")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(15);
BENCHMARK(annotated_encode_and_write_against_bare_encode)
    ->Name("floor/annotated_4k_encoded_and_written_against_bare_encode")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(15);
BENCHMARK(export_steps)
    ->Name("export_png/200_annotations_4k_steps")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(15);
BENCHMARK(draw_by_kind)
    ->Name("export_png/200_annotations_4k_drawn_by_kind")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(9);
BENCHMARK_CAPTURE(save_document, with_redactions, true)
    ->Name("save_document/200_annotations_4k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK_CAPTURE(save_document, without_redactions, false)
    ->Name("save_document/168_annotations_no_redactions_4k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
