// Reading a 10 MB annotation document, as the front end sends it and layered documents store it:
// our strict parser against the library's plain parser on the same text, and the strict parser
// followed by reading the annotations. The strict parser should cost at most twice the plain one.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv_annotate/annotation.hpp"
#include "lv_base/json_read.hpp"

namespace {

using lv_annotate::model::Annotation;
using lv_annotate::model::Color;
using lv_annotate::model::Point;
using lv_annotate::model::Stroke;

// Long freehand strokes carry most of the bytes; many small shapes and texts the most objects.
// Coordinates have the long fractions that pointer positions have after scaling.
const std::string& document() {
  static const std::string text = [] {
    constexpr int kStrokes = 100, kPointsPerStroke = 2'000, kShapes = 12'000;
    std::vector<Annotation> list;
    for (int s = 0; s < kStrokes; ++s) {
      Annotation::Pen pen{"pen-" + std::to_string(s), {}, Stroke{Color{220, 40, 40, 255}, 3.5}};
      for (int i = 0; i < kPointsPerStroke; ++i) {
        pen.points.push_back(Point{100 + s * 3.17 + i * 0.731, 80 + (i % 613) * 1.0 / 3});
      }
      list.push_back(Annotation{std::move(pen)});
    }
    for (int i = 0; i < kShapes; ++i) {
      const std::string id = "shape-" + std::to_string(i);
      const Point at{i * 1.25, i * 0.5 + 1.0 / 7};
      if (i % 2 == 0) {
        list.push_back(Annotation{Annotation::Arrow{id, at, Point{at.x + 40, at.y + 9.75},
                                                    Stroke{Color{0, 0, 0, 255}, 2}, std::nullopt}});
      } else {
        list.push_back(Annotation{Annotation::Text{id, at, "Label " + std::to_string(i),
                                                   Color{10, 20, 30, 255}, 18, std::nullopt}});
      }
    }
    return lv_annotate::model::to_json_text(list);
  }();
  return text;
}

void Report(benchmark::State& state) {
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(document().size()));
  state.counters["MB"] = double(document().size()) / 1e6;
}

void BM_PlainParse(benchmark::State& state) {
  document();  // made before the clock starts
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(document()));
  Report(state);
}

void BM_StrictParse(benchmark::State& state) {
  document();
  for (auto _ : state) {
    auto parsed = lv_base::json::parse_strict(document());
    if (!parsed) throw std::runtime_error(parsed.error().message);
    benchmark::DoNotOptimize(parsed);
  }
  Report(state);
}

void BM_StrictParseAndReadAnnotations(benchmark::State& state) {
  document();
  for (auto _ : state) {
    auto parsed = lv_base::json::parse_strict(document());
    if (!parsed) throw std::runtime_error(parsed.error().message);
    auto annotations = lv_annotate::model::read_annotations(*parsed);
    if (!annotations) throw std::runtime_error(annotations.error().message);
    benchmark::DoNotOptimize(annotations);
  }
  Report(state);
}

BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrictParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrictParseAndReadAnnotations)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
