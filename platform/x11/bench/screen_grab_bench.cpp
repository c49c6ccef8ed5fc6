// A full-screen capture of a 1920x1080 screen into the image store (helper, PNG file, decode, store),
// against maim (or scrot) writing the same screen to a PNG file. Runs on a private Xvfb showing the
// benchmarks' screenshot, and reports the ratio of the two.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "lv_base/child_process.hpp"
#include "lv_bench/screenshot.hpp"
#include "lv_capture/screenshot.hpp"
#include "lv_engine/decode.hpp"
#include "lv_engine/store.hpp"
#include "lv_x11/screen_layout.hpp"
// Last: Xlib defines words such as Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 1920, kHeight = 1080;

// Xvfb on a display of its own choosing; none when it does not start.
pid_t start_xvfb() {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  const std::string fd = std::to_string(ends[1]);
  const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
  std::vector<std::string> args{"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  ::close(ends[1]);
  char number[16] = {};
  const ssize_t n = ::read(ends[0], number, sizeof number - 1);
  ::close(ends[0]);
  if (n <= 0) return -1;
  ::setenv("DISPLAY", (":" + std::string(number, std::strcspn(number, "\n"))).c_str(), 1);
  return pid;
}

// The benchmarks' screenshot, its top left 1920x1080, as the root window's background.
bool show_screenshot() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const lv_engine::Raster& shot = lv_bench::screenshot_4k();
  const int screen = DefaultScreen(display);
  const Window root = DefaultRootWindow(display);
  XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0, nullptr, kWidth, kHeight, 32, 0);
  image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * kHeight));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t* p = &shot.rgba[(std::size_t(y) * shot.width + x) * 4];
      XPutPixel(image, x, y, (static_cast<unsigned long>(p[0]) << 16) | (static_cast<unsigned long>(p[1]) << 8) | p[2]);
    }
  }
  const Pixmap pixmap = XCreatePixmap(display, root, kWidth, kHeight, unsigned(DefaultDepth(display, screen)));
  XPutImage(display, pixmap, DefaultGC(display, screen), image, 0, 0, 0, 0, kWidth, kHeight);
  XSetWindowBackgroundPixmap(display, root, pixmap);
  XClearWindow(display, root);
  XDestroyImage(image);
  // The background stays when we leave.
  XSetCloseDownMode(display, RetainPermanent);
  XCloseDisplay(display);
  return true;
}

void BM_CaptureIntoTheStore(benchmark::State& state) {
  lv_engine::ImageStore store(std::uint64_t{8} << 30, {}, lv_engine::decode_file);
  const lv_capture::ScreenshotTool tool{LV_SCREENCAPTURE, lv_x11::screen_layout};
  std::atomic<bool> cancel = false;
  for (auto _ : state) {
    auto shot = lv_capture::capture(lv_capture::CaptureMode::screen, cancel, tool);
    if (!shot || !*shot) {
      state.SkipWithError("the capture failed");
      return;
    }
    lv_capture::Picture& p = (*shot)->picture;
    auto summary = store.insert_derived({p.width, p.height, std::move(p.rgba)}, "Screenshot");
    if (!summary) {
      state.SkipWithError("the store refused the picture");
      return;
    }
    store.close(summary->doc_id);
  }
}

void BM_Reference(benchmark::State& state, fs::path program, std::vector<std::string> args) {
  for (auto _ : state) {
    fs::remove(args.back());
    auto run = lv_base::run_child({.program = program, .arguments = args, .max_output = 1 << 16,
                                   .time_limit = std::chrono::seconds(60)});
    if (!run || run->status != 0) {
      state.SkipWithError("the reference failed");
      return;
    }
  }
}

class Ratio : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  const pid_t xvfb = start_xvfb();
  if (xvfb <= 0 || !show_screenshot()) {
    std::fputs("screen_grab_bench: Xvfb did not start\n", stderr);
    return 1;
  }
  const fs::path out = fs::temp_directory_path() / ("lv-grab-bench-" + std::to_string(::getpid()) + ".png");
  std::string reference;
  if (fs::exists("/usr/bin/maim")) {
    reference = "maim";
    benchmark::RegisterBenchmark("maim", BM_Reference, fs::path("/usr/bin/maim"), std::vector<std::string>{"-u", out})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  } else if (fs::exists("/usr/bin/scrot")) {
    reference = "scrot";
    benchmark::RegisterBenchmark("scrot", BM_Reference, fs::path("/usr/bin/scrot"), std::vector<std::string>{"-o", out})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("capture_into_store", BM_CaptureIntoTheStore)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  Ratio reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (!reference.empty() && reporter.seconds_.count(reference) && reporter.seconds_.count("capture_into_store")) {
    std::printf("capture into the store / %s writing a PNG: %.2f\n", reference.c_str(),
                reporter.seconds_["capture_into_store"] / reporter.seconds_[reference]);
  } else {
    std::puts("no reference program (maim or scrot): no ratio");
  }
  std::error_code ignored;
  fs::remove(out, ignored);
  ::kill(xvfb, SIGTERM);
  ::waitpid(xvfb, nullptr, 0);
  return 0;
}
