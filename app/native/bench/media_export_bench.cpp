// Annotated exports of a video and of an animation against the same files without annotations: a
// 10 s 1080p H.264 clip with 20 annotations against the ffmpeg program re-encoding it with the same
// encoder settings (libx264, preset veryfast, the same bit rate, 4 encoder threads on both sides;
// target at most 1.3 times), and a 200-frame GIF with 20 annotations against its plain rewrite
// (target at most 1.5 times). The annotations are drawn once and laid over each frame unless one of
// them pixelates, which the second case times. The two sides take turns within each iteration, as
// the machine is shared; the counters are medians, with the load average before and after.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv_bench/side_by_side.hpp"
#include "commands/media_export.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_media/animation_rewrite.hpp"
#include "lv_test/child_run.hpp"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using lv_app_lib::AppState;

std::string run(const Args& argv) {
  const lv_test::ChildRun ran = lv_test::run_child(argv, std::chrono::minutes(10));
  if (ran.exit_code != 0) throw std::runtime_error(argv.front() + " failed");
  return std::string(ran.output.begin(), ran.output.end());
}

// 20 annotations spread over a 1080p frame: arrows, boxes, ellipses, texts, highlights and solid
// redactions; with `pixelate`, one of the redactions pixelates instead.
std::vector<lv_annotate::model::Annotation> twenty_annotations(bool pixelate) {
  using lv_annotate::model::Annotation;
  using lv_annotate::model::Color;
  using lv_annotate::model::RedactionMethod;
  std::vector<Annotation> made;
  for (int i = 0; i < 20; ++i) {
    const double x = 60 + (i % 5) * 360, y = 60 + (i / 5) * 250;
    const std::string id = "a" + std::to_string(i);
    const lv_annotate::model::Rect box{x, y, 240, 160};
    switch (i % 6) {
      case 0: {
        Annotation::Arrow arrow;
        arrow.id = id, arrow.start = {x, y}, arrow.end = {x + 250, y + 150};
        arrow.stroke = {Color{230, 40, 40, 255}, 8};
        made.push_back({arrow});
        break;
      }
      case 1: {
        Annotation::Rect rect;
        rect.id = id, rect.bounds = box, rect.stroke = {{Color{20, 120, 240, 255}, 6}};
        made.push_back({rect});
        break;
      }
      case 2: {
        Annotation::Ellipse ellipse;
        ellipse.id = id, ellipse.bounds = box, ellipse.stroke = {{Color{20, 200, 90, 255}, 6}};
        made.push_back({ellipse});
        break;
      }
      case 3: {
        Annotation::Text text;
        text.id = id, text.position = {x, y}, text.content = "Look here: the build broke";
        text.color = Color{255, 255, 255, 255}, text.size = 36;
        made.push_back({text});
        break;
      }
      case 4: {
        Annotation::Highlight highlight;
        highlight.id = id, highlight.bounds = {x, y, 280, 60}, highlight.color = Color{255, 230, 0, 110};
        made.push_back({highlight});
        break;
      }
      default: {
        Annotation::Redaction redaction;
        redaction.id = id, redaction.bounds = {x, y, 200, 60};
        redaction.method = pixelate && i == 5 ? RedactionMethod::pixelate : RedactionMethod::solid;
        made.push_back({redaction});
      }
    }
  }
  return made;
}

class Workspace {
 public:
  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "lv-media-export-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    run({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=size=1920x1080:rate=30:duration=10", "-f", "lavfi", "-i", "sine=frequency=440:duration=10",
         "-c:v", "libx264", "-preset", "veryfast", "-b:v", "8M", "-pix_fmt", "yuv420p", "-c:a", "aac",
         at("clip.mp4").string()});
    run({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=size=480x270:rate=20", "-frames:v", "200", at("clip.gif").string()});
    // The font scan happens once per process: not timed.
    (void)state.font_set();
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path at(const char* name) const { return folder_ / name; }
  AppState state{std::uint64_t{4} << 30};

 private:
  fs::path folder_;
};

Workspace& workspace() {
  static Workspace made;
  return made;
}

void BM_VideoAgainstFfmpegReencode(benchmark::State& state, bool pixelate) {
  Workspace& w = workspace();
  const auto annotations = twenty_annotations(pixelate);
  // The bit rate the in-process encoder picks for a 1080p frame whose source runs at 8 Mbit/s or less.
  const Args by_hand{"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", w.at("clip.mp4").string(),
                     "-c:v", "libx264", "-preset", "veryfast", "-threads:v", "4", "-b:v", "8000000", "-pix_fmt", "yuv420p",
                     "-c:a", "copy", w.at("by-hand.mp4").string()};
  const lv_app_lib::commands::AnnotatedCopy job{w.at("clip.mp4"), annotations, std::nullopt, w.at("marked.mp4")};
  lv_bench::compare_side_by_side(state, [&] { run(by_hand); },
          [&] {
            auto made = lv_app_lib::commands::export_video_impl(w.state, job, [](float) { return true; });
            if (!made) throw std::runtime_error(made.error().message);
          });
}

void BM_GifAgainstPlainRewrite(benchmark::State& state) {
  Workspace& w = workspace();
  const auto annotations = twenty_annotations(false);
  const lv_app_lib::commands::AnnotatedCopy job{w.at("clip.gif"), annotations, std::nullopt, w.at("marked.gif")};
  lv_bench::compare_side_by_side(
      state,
      [&] {
        if (!lv_media::rewrite_animation(w.at("clip.gif"), w.at("plain.gif"),
                                         [](std::uint64_t, lv_media::Raster frame) { return frame; }))
          throw std::runtime_error("the plain rewrite failed");
      },
      [&] {
        auto made = lv_app_lib::commands::export_animated_impl(w.state, job);
        if (!made) throw std::runtime_error(made.error().message);
      });
}

}  // namespace

BENCHMARK_CAPTURE(BM_VideoAgainstFfmpegReencode, drawn_once, false)
    ->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_VideoAgainstFfmpegReencode, pixelated_every_frame, true)
    ->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GifAgainstPlainRewrite)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
