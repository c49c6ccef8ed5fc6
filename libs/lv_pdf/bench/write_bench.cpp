// Exporting a 100-page PDF with annotations over every page, side by side with the `qpdf` program
// rewriting the same file. The target is at most twice qpdf's time. The document is made here: each page
// holds 50 lines of text in compressed content, as a text document would; each overlay is what the front
// end draws at twice the page's size on a transparent canvas: a note (a box and an arrow in one place) or
// marks spread over the page (a frame, a highlighter band, a long stroke). The pixel work runs on all
// cores and on two, as a small CI machine has.
//
// The export hands each overlay over with its drawn area, learnt band by band as the rows were finished
// (that cost is measured on its own, beside finishing the bands alone); a caller without it makes the
// writer read every overlay pixel, measured too, with its floor: every overlay pixel read once.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>
#include <vector>

#include "lv_base/child_process.hpp"
#include "lv_pdf/drawn_area.hpp"
#include "lv_pdf/edit.hpp"
#include "zlib.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 100;
constexpr std::uint32_t kOverlayWidth = 1224, kOverlayHeight = 1584;

const fs::path& folder() {
  static const fs::path dir = [] {
    fs::path path = fs::temp_directory_path() / ("lv-pdf-write-bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path;
  }();
  return dir;
}

std::string page_text(int page) {
  std::string content = "BT /F1 10 Tf 12 TL 72 740 Td\n";
  for (int line = 0; line < 50; ++line) {
    content +=
        fmt::format("(Page {} line {}: the quick brown fox jumps over the lazy dog, again and again.) '\n",
                    page + 1, line + 1);
  }
  return content + "ET\n";
}

const fs::path& source() {
  static const fs::path path = [] {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    QPDFPageDocumentHelper pages(pdf);
    for (int i = 0; i < kPages; ++i) {
      QPDFObjectHandle page = pdf.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>"));
      page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
      page.replaceKey("/Contents", pdf.newStream(page_text(i)));
      pages.addPage(QPDFPageObjectHelper(page), false);
    }
    const fs::path file = folder() / "source.pdf";
    QPDFWriter writer(pdf, file.c_str());
    writer.write();
    return file;
  }();
  return path;
}

using Paint = void (*)(lv_pdf::Overlay&);

void paint(lv_pdf::Overlay& overlay, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
           std::array<std::uint8_t, 4> rgba) {
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) {
      std::copy(rgba.begin(), rgba.end(), &overlay.rgba[(std::size_t{y} * kOverlayWidth + x) * 4]);
    }
  }
}

void frame(lv_pdf::Overlay& overlay, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  constexpr std::array<std::uint8_t, 4> red{230, 30, 30, 255};
  paint(overlay, x0, y0, x1, y0 + 6, red);
  paint(overlay, x0, y1 - 6, x1, y1, red);
  paint(overlay, x0, y0, x0 + 6, y1, red);
  paint(overlay, x1 - 6, y0, x1, y1, red);
}

void stroke(lv_pdf::Overlay& overlay, std::uint32_t x0, std::uint32_t y0, std::uint32_t length) {
  for (std::uint32_t t = 0; t < length; ++t)
    paint(overlay, x0 + t, y0 + t, x0 + t + 8, y0 + t + 1, {20, 80, 230, 255});
}

void note(lv_pdf::Overlay& overlay) {
  frame(overlay, 700, 300, 1000, 420);
  stroke(overlay, 560, 160, 140);
}

void spread_marks(lv_pdf::Overlay& overlay) {
  frame(overlay, 150, 200, 900, 600);
  paint(overlay, 140, 800, 1000, 830, {255, 230, 0, 110});
  stroke(overlay, 300, 1000, 500);
}

lv_pdf::Overlay drawn_overlay(Paint draw) {
  lv_pdf::Overlay drawn{std::nullopt,
                        kOverlayWidth,
                        kOverlayHeight,
                        std::vector<std::uint8_t>(std::size_t{kOverlayWidth} * kOverlayHeight * 4, 0),
                        {},
                        std::nullopt};
  draw(drawn);
  return drawn;
}

enum class Area { handed_over, unknown };

std::vector<lv_pdf::PageEdit> edits(Paint draw, Area area) {
  const lv_pdf::Overlay drawn = drawn_overlay(draw);
  std::vector<lv_pdf::PageEdit> list;
  for (std::size_t i = 0; i < kPages; ++i) {
    lv_pdf::Overlay overlay = drawn;
    if (area == Area::handed_over) {
      overlay.drawn.emplace(overlay.rgba, overlay.width, overlay.height);
      overlay.drawn->read_rows(0, overlay.height);
    }
    list.push_back({i, std::move(overlay), std::nullopt});
  }
  return list;
}

void run_qpdf() {
  auto run = lv_base::run_child({LV_QPDF_PROGRAM,
                                 {source().string(), (folder() / "qpdf.pdf").string()},
                                 {},
                                 1 << 20,
                                 std::chrono::minutes(5)});
  if (!run || run->end != lv_base::ChildOutcome::End::exited || run->status != 0) {
    throw std::runtime_error("qpdf failed (is it installed?)");
  }
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best of five: the reference's own start-up and file system noise count against it once only.
double qpdf_seconds() {
  static const double best = [] {
    double fastest = 1e9;
    for (int i = 0; i < 5; ++i) {
      const auto start = Clock::now();
      run_qpdf();
      fastest = std::min(fastest, seconds_since(start));
    }
    return fastest;
  }();
  return best;
}

void QpdfRewriteReference(benchmark::State& state) {
  source();
  for (auto _ : state) run_qpdf();
}
BENCHMARK(QpdfRewriteReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// state.range(0): the most threads the pixel work may use (0: all cores).
std::optional<tbb::global_control> thread_limit(const benchmark::State& state) {
  std::optional<tbb::global_control> limit;
  if (state.range(0) > 0) {
    limit.emplace(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  }
  return limit;
}

void write_edited(benchmark::State& state, Paint draw, Area area) {
  const auto limit = thread_limit(state);
  source();
  const auto all = edits(draw, area);
  const double reference = qpdf_seconds();
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto written = lv_pdf::write_edited(source(), all, folder() / "edited.pdf");
    total += seconds_since(start);
    if (!written) state.SkipWithError(written.error().text().c_str());
  }
  state.counters["vs_qpdf"] = total / static_cast<double>(state.iterations()) / reference;
  state.counters["MB"] = static_cast<double>(fs::file_size(folder() / "edited.pdf")) / 1e6;
}

// The floor of the overlays' pixel work: every overlay pixel read once, on as many threads, doing nothing
// else. Which pixels show cannot be known without reading each alpha, and qpdf reads no pixels at all.
void OverlayPixelsReadOnce(benchmark::State& state) {
  const auto limit = thread_limit(state);
  const auto all = edits(note, Area::unknown);
  const double reference = qpdf_seconds();
  std::vector<std::uint64_t> seen(all.size());
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    tbb::parallel_for(std::size_t{0}, all.size(), [&](std::size_t i) {
      const auto& rgba = std::get<lv_pdf::Overlay>(all[i].change).rgba;
      std::uint64_t any = 0;
      for (std::size_t at = 0; at + 8 <= rgba.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, &rgba[at], 8);
        any |= word;
      }
      seen[i] = any;
    });
    total += seconds_since(start);
    benchmark::DoNotOptimize(seen.data());
  }
  state.counters["vs_qpdf"] = total / static_cast<double>(state.iterations()) / reference;
}
BENCHMARK(OverlayPixelsReadOnce)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The floor of the pixel work once the drawn area is handed over: the colour and alpha planes of every
// page's visible box compressed once, split beforehand, on as many threads. qpdf compresses no picture.
void VisibleBoxesCompressed(benchmark::State& state) {
  const auto limit = thread_limit(state);
  const lv_pdf::Overlay drawn = drawn_overlay(state.range(1) == 0 ? note : spread_marks);
  lv_pdf::DrawnArea area(drawn.rgba, kOverlayWidth, kOverlayHeight);
  area.read_rows(0, kOverlayHeight);
  const lv_pdf::DrawnArea::Box box = *area.box();
  std::vector<std::uint8_t> rgb, alpha;
  for (std::uint32_t y = box.y0; y < box.y1; ++y) {
    for (std::uint32_t x = box.x0; x < box.x1; ++x) {
      const std::uint8_t* pixel = &drawn.rgba[(std::size_t{y} * kOverlayWidth + x) * 4];
      rgb.insert(rgb.end(), pixel, pixel + 3);
      alpha.push_back(pixel[3]);
    }
  }
  const double reference = qpdf_seconds();
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    tbb::parallel_for(0, kPages, [&](int) {
      benchmark::DoNotOptimize(lv_pdf::zlib(rgb));
      benchmark::DoNotOptimize(lv_pdf::zlib(alpha));
    });
    total += seconds_since(start);
  }
  state.counters["vs_qpdf"] = total / static_cast<double>(state.iterations()) / reference;
}
// {threads (0: all cores), overlay (0: note, 1: spread marks)}
BENCHMARK(VisibleBoxesCompressed)
    ->Args({0, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// What the export adds to its painting to hand the areas over: each band of 64 rows read for its
// drawn area right after it was finished, against finishing the bands alone. A copy of the drawn rows
// into the page's canvas stands in for the painter's last step over a band.
void finish_bands(benchmark::State& state, bool learn_area) {
  const auto limit = thread_limit(state);
  const lv_pdf::Overlay drawn = drawn_overlay(note);
  std::vector<std::vector<std::uint8_t>> canvases(kPages, std::vector<std::uint8_t>(drawn.rgba.size()));
  const double reference = qpdf_seconds();
  constexpr std::uint32_t kBand = 64;
  const std::size_t row_bytes = std::size_t{kOverlayWidth} * 4;
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    tbb::parallel_for(std::size_t{0}, canvases.size(), [&](std::size_t page) {
      std::vector<std::uint8_t>& canvas = canvases[page];
      lv_pdf::DrawnArea area(canvas, kOverlayWidth, kOverlayHeight);
      tbb::parallel_for(std::uint32_t{0}, (kOverlayHeight + kBand - 1) / kBand, [&](std::uint32_t band) {
        const std::uint32_t first = band * kBand, end = std::min(first + kBand, kOverlayHeight);
        std::memcpy(&canvas[first * row_bytes], &drawn.rgba[first * row_bytes], (end - first) * row_bytes);
        if (learn_area) area.read_rows(first, end);
      });
      benchmark::DoNotOptimize(area.box());
    });
    total += seconds_since(start);
  }
  state.counters["vs_qpdf"] = total / static_cast<double>(state.iterations()) / reference;
}

void BandsFinished(benchmark::State& state) { finish_bands(state, false); }
void BandsFinishedAndAreaLearnt(benchmark::State& state) { finish_bands(state, true); }
BENCHMARK(BandsFinished)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BandsFinishedAndAreaLearnt)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void WriteEditedNoteOnEveryPage(benchmark::State& state) { write_edited(state, note, Area::handed_over); }
void WriteEditedMarksOnEveryPage(benchmark::State& state) {
  write_edited(state, spread_marks, Area::handed_over);
}
void WriteEditedNoteAreaUnknown(benchmark::State& state) { write_edited(state, note, Area::unknown); }
void WriteEditedMarksAreaUnknown(benchmark::State& state) {
  write_edited(state, spread_marks, Area::unknown);
}
BENCHMARK(WriteEditedNoteOnEveryPage)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(WriteEditedMarksOnEveryPage)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(WriteEditedNoteAreaUnknown)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(WriteEditedMarksAreaUnknown)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(folder());
}
