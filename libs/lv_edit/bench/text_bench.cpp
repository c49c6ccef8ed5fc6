// Reading the text of a 1920 × 1080 screenshot of an application window: menu, sidebar, body text and a
// status line drawn in DejaVu Sans at 12 to 16 pixels, the sizes user interfaces use. Besides the time,
// "word_accuracy" is the share of the drawn words that come back exactly (each recognised word matching
// one drawn word at most), and "words" the number drawn.
//
// Also finding a sheet in a 4000 × 3000 photo, whose cost the 1024-pixel working grid bounds.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "drawn_text.hpp"
#include "lv_edit/document.hpp"
#include "lv_edit/text.hpp"

namespace {

using lv_edit::testing::DrawnText;
using lv_edit::testing::TextRun;

const DrawnText& window_screenshot() {
  static const DrawnText drawn = [] {
    std::vector<TextRun> runs{{16, 22, 14, "File Edit View Image Tools Window Help"}};
    const char* sidebar[] = {"Recent captures",    "Screenshots",    "Documents",     "Downloads",
                             "Pictures",           "Shared with me", "Trash",         "Settings",
                             "Keyboard shortcuts", "Export presets", "Cloud folders", "Tags"};
    for (std::size_t i = 0; i < std::size(sidebar); ++i) runs.push_back({24, 80 + 34.0 * i, 13, sidebar[i]});
    const char* body[] = {
        "Select a region of the screen and drag its edges to adjust the capture",
        "Annotations stay editable until you export the picture as a flat image",
        "Use the arrow tool to point at a detail and the text tool to explain it",
        "Blur hides private details such as names and account numbers",
        "The crop handles snap to the edges of windows and to the picture itself",
        "Press Return to copy the result and Escape to close the editor",
        "Recent captures are kept for seven days unless you pin them",
        "Exports use the format and quality chosen in the preferences",
    };
    for (std::size_t i = 0; i < std::size(body); ++i) runs.push_back({320, 120 + 30.0 * i, 16, body[i]});
    const char* buttons[] = {"Cancel", "Save copy", "Export", "Share"};
    for (std::size_t i = 0; i < std::size(buttons); ++i)
      runs.push_back({1300 + 140.0 * i, 980, 14, buttons[i]});
    runs.push_back({16, 1060, 12, "Ready 1920 by 1080 pixels at 100 percent zoom"});
    return lv_edit::testing::draw_text(1920, 1080, runs);
  }();
  return drawn;
}

double word_accuracy(const DrawnText& drawn, const std::vector<lv_edit::vision::TextLine>& lines) {
  std::map<std::string, int> unmatched;
  for (const auto& word : drawn.words) ++unmatched[word.text];
  std::size_t matched = 0;
  for (const auto& line : lines) {
    for (const auto& word : line.words) {
      auto found = unmatched.find(word.text);
      if (found == unmatched.end() || found->second == 0) continue;
      --found->second;
      ++matched;
    }
  }
  return double(matched) / double(drawn.words.size());
}

void BM_RecognizeWindowText(benchmark::State& state) {
  const DrawnText& drawn = window_screenshot();
  const auto& backend = lv_edit::vision::system_text_backend();
  (void)lv_edit::vision::recognize_text(drawn.picture, backend);  // the engine's start-up is not measured
  double accuracy = 0;
  for (auto _ : state) {
    auto lines = lv_edit::vision::recognize_text(drawn.picture, backend);
    if (!lines) {
      state.SkipWithError(lines.error().text().c_str());
      return;
    }
    accuracy = word_accuracy(drawn, *lines);
  }
  state.counters["word_accuracy"] = accuracy;
  state.counters["words"] = double(drawn.words.size());
}
BENCHMARK(BM_RecognizeWindowText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetectDocument4000x3000(benchmark::State& state) {
  lv_engine::Raster photo{4000, 3000, std::vector<std::uint8_t>(std::size_t{4000} * 3000 * 4)};
  for (std::size_t y = 0; y < 3000; ++y) {
    for (std::size_t x = 0; x < 4000; ++x) {
      const bool sheet = x >= 900 && x < 3200 && y >= 600 && y < 2500;
      std::uint8_t* p = photo.rgba.data() + (y * 4000 + x) * 4;
      p[0] = p[1] = p[2] = sheet ? 235 : static_cast<std::uint8_t>(60 + (x * 7 + y * 3) % 40);
      p[3] = 255;
    }
  }
  for (auto _ : state) {
    auto found = lv_edit::detect_document(photo);
    if (!found) {
      state.SkipWithError("no sheet found");
      return;
    }
    benchmark::DoNotOptimize(found->confidence);
  }
}
BENCHMARK(BM_DetectDocument4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
