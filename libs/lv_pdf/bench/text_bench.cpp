// Reading the text of a page whose content is one 50 MB text object, side by side with qpdf's own
// content parser handing over the same operations and doing nothing with them: the reading must stay
// linear and within a small factor of that floor (`vs_parse`).

#include <benchmark/benchmark.h>

#include <chrono>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

#include "fonts.hpp"
#include "text_runs.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const std::string& content() {
  static const std::string text = [] {
    std::string out = "BT /F1 10 Tf 72 700 Td ";
    while (out.size() < 50u << 20)
      out += "(The quick brown fox jumps) Tj [(over) -120 <74686520> 80 (dog)] TJ 0 -12 Td\n";
    return out + "ET";
  }();
  return text;
}

struct Ignore : QPDFObjectHandle::ParserCallbacks {
  void handleObject(QPDFObjectHandle) override {}
  void handleEOF() override {}
};

double parse_seconds() {
  static const double seconds = [] {
    QPDF scratch;
    scratch.emptyPDF();
    Ignore ignore;
    const auto start = Clock::now();
    QPDFObjectHandle::parseContentStream(QPDFObjectHandle::newStream(&scratch, content()), &ignore);
    return std::chrono::duration<double>(Clock::now() - start).count();
  }();
  return seconds;
}

void QpdfParseReference(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parse_seconds());
  state.counters["seconds"] = parse_seconds();
}
BENCHMARK(QpdfParseReference)->Iterations(1);

void CollectRuns50MB(benchmark::State& state) {
  const double reference = parse_seconds();
  double total = 0;
  std::size_t runs = 0;
  for (auto _ : state) {
    lv_pdf::text::FontTable fonts;
    const auto start = Clock::now();
    runs = lv_pdf::text::collect_runs(content(), fonts).runs.size();
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["runs"] = static_cast<double>(runs);
  state.counters["vs_parse"] = total / static_cast<double>(state.iterations()) / reference;
}
BENCHMARK(CollectRuns50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
