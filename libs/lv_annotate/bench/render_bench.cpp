// Burning 200 annotations of every kind (with their rings and shadows, texts, redactions of each method
// and pasted pictures) into a 4K screenshot, side by side with encoding the annotated picture as PNG
// with our encoder: drawing should cost less than writing the file that holds it. Each kind of the scene
// is also drawn alone on one core, to show where the drawing time goes.

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <string>
#include <string_view>
#include <vector>

#include "lv_annotate/path_sink.hpp"
#include "lv_annotate/render.hpp"
#include "lv_annotate/text_line.hpp"
#include "lv_bench/annotations.hpp"
#include "lv_bench/screenshot.hpp"
#include "lv_engine/encode.hpp"

namespace {

using lv_annotate::model::Annotation;

constexpr std::uint32_t kWidth = 3840, kHeight = 2160;
constexpr int kAnnotations = 200;

const lv_annotate::text::FontSet& fonts() {
  static const auto set = lv_annotate::text::FontSet::system();
  return set;
}

void render_annotations(benchmark::State& state) {
  const std::vector<Annotation> list = lv_bench::mixed_annotations();
  // The font scan and the first parse of each emoji drawing happen once per process: not timed.
  std::vector<std::uint8_t> rgba = lv_bench::screenshot_4k().rgba;
  if (!lv_annotate::raster::render(kWidth, kHeight, rgba, list, fonts())) {
    state.SkipWithError("render failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    rgba = lv_bench::screenshot_4k().rgba;
    state.ResumeTiming();
    const auto report = lv_annotate::raster::render(kWidth, kHeight, rgba, list, fonts());
    if (!report || report->drawn != kAnnotations || !report->warnings.empty()) {
      state.SkipWithError(report ? ("drawn " + std::to_string(report->drawn)).c_str() : "render failed");
      return;
    }
  }
}

void encode_annotated(benchmark::State& state) {
  lv_engine::Raster annotated = lv_bench::screenshot_4k();
  const auto list = lv_bench::mixed_annotations();
  if (!lv_annotate::raster::render(kWidth, kHeight, annotated.rgba, list, fonts())) {
    state.SkipWithError("render failed");
    return;
  }
  std::size_t size = 0;
  for (auto _ : state) {
    const auto bytes = lv_engine::encode::encode(annotated, {lv_engine::encode::ExportKind::Png, 90});
    if (!bytes) {
      state.SkipWithError(bytes.error().text().c_str());
      return;
    }
    size = bytes->size();
  }
  state.counters["bytes"] = double(size);
}

// The scene's annotations of one kind, drawn over and over into the same picture on a single core: what
// that kind costs, without the work spread over cores hiding it.
void render_one_kind(benchmark::State& state, std::string_view kind) {
  std::vector<Annotation> list;
  for (Annotation& a : lv_bench::mixed_annotations()) {
    if (a.kind_name() == kind) list.push_back(std::move(a));
  }
  const tbb::global_control one_core(tbb::global_control::max_allowed_parallelism, 1);
  std::vector<std::uint8_t> rgba = lv_bench::screenshot_4k().rgba;
  if (!lv_annotate::raster::render_in_place(kWidth, kHeight, rgba, list, fonts())) {
    state.SkipWithError("render failed");
    return;
  }
  for (auto _ : state) {
    const auto report = lv_annotate::raster::render_in_place(kWidth, kHeight, rgba, list, fonts());
    if (!report || report->drawn != list.size()) {
      state.SkipWithError("render failed");
      return;
    }
  }
  state.counters["annotations"] = double(list.size());
}

// Counts what an outline holds, so that outlining is timed without any drawing.
struct CountingSink final : lv_annotate::PathSink {
  std::size_t pieces = 0;
  void move_to(float, float) override { ++pieces; }
  void line_to(float, float) override { ++pieces; }
  void quad_to(float, float, float, float) override { ++pieces; }
  void cubic_to(float, float, float, float, float, float) override { ++pieces; }
  void close() override { ++pieces; }
};

// The glyph outlines of the scene's texts, built as their drawing builds them, line by line.
void outline_texts(benchmark::State& state) {
  std::vector<Annotation::Text> texts;
  for (Annotation& a : lv_bench::mixed_annotations()) {
    if (const auto* text = std::get_if<Annotation::Text>(&a.kind)) texts.push_back(*text);
  }
  const lv_annotate::text::Face& face = *fonts().drawing_face();
  CountingSink sink;
  for (auto _ : state) {
    for (const Annotation::Text& text : texts) {
      std::string_view rest = text.content;
      for (float baseline = 0;; baseline += 1.25f * float(text.size)) {
        const std::size_t end = rest.find('\n');
        lv_annotate::text::add_line_outline(sink, face, rest.substr(0, end), float(text.size), 0, baseline);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
      }
    }
  }
  state.counters["pieces"] = double(sink.pieces) / double(state.iterations());
}

BENCHMARK(render_annotations)
    ->Name("render/200_annotations_4k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(encode_annotated)
    ->Name("encode_png/annotated_4k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

BENCHMARK(outline_texts)->Name("outline/scene_texts")->Unit(benchmark::kMicrosecond)->MinTime(0.5);

BENCHMARK_CAPTURE(render_one_kind, arrow, "arrow")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);
BENCHMARK_CAPTURE(render_one_kind, rect, "rect")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK_CAPTURE(render_one_kind, ellipse, "ellipse")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);
BENCHMARK_CAPTURE(render_one_kind, text, "text")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK_CAPTURE(render_one_kind, marker, "marker")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);
BENCHMARK_CAPTURE(render_one_kind, stamp, "stamp")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);
BENCHMARK_CAPTURE(render_one_kind, emoji, "emoji")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);
BENCHMARK_CAPTURE(render_one_kind, highlight, "highlight")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);
BENCHMARK_CAPTURE(render_one_kind, redaction, "redaction")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);
BENCHMARK_CAPTURE(render_one_kind, image, "image")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);
BENCHMARK_CAPTURE(render_one_kind, pen, "pen")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
