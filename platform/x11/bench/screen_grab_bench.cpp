// A full-screen capture of a 1920x1080 screen into the image store (helper, PNG file, decode, store),
// against maim (or scrot) writing the same screen to a PNG file, the two taken in turn so that a passing
// load falls on both alike. Runs on a private Xvfb showing the benchmarks' screenshot. The benchmark
// holds a connection to it throughout, as a desktop's window manager does: without one the server
// resets whenever a program leaves, drops the picture and makes the next program wait for the reset.
// Beside it, the parts of the capture alone, which show where its time goes: the helper starting and
// leaving, the helper grabbing and writing its file, and the store taking the picture.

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
#include <string>
#include <vector>

#include "lv_base/child_process.hpp"
#include "lv_bench/screenshot.hpp"
#include "lv_bench/side_by_side.hpp"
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

// The benchmarks' screenshot, its top left 1920x1080, as the root window's background for as long as
// `display` stays open.
void show_screenshot(Display* display) {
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
  XSync(display, False);
}

struct Reference {
  std::string name;
  fs::path program;
  std::vector<std::string> arguments;  // the file it writes last
};

void run_or_throw(const fs::path& program, const std::vector<std::string>& arguments, int expected_status) {
  auto run = lv_base::run_child({.program = program, .arguments = arguments, .max_output = 1 << 16,
                                 .time_limit = std::chrono::seconds(60)});
  if (!run || run->end != lv_base::ChildOutcome::End::exited || run->status != expected_status) {
    throw std::runtime_error(program.filename().string() + " failed");
  }
}

void capture_into(lv_engine::ImageStore& store) {
  const lv_capture::ScreenshotTool tool{LV_SCREENCAPTURE, lv_x11::screen_layout};
  std::atomic<bool> cancel = false;
  auto shot = lv_capture::capture(lv_capture::CaptureMode::screen, cancel, tool);
  if (!shot || !*shot) throw std::runtime_error("the capture failed");
  lv_capture::Picture& p = (*shot)->picture;
  auto summary = store.insert_derived({p.width, p.height, std::move(p.rgba)}, "Screenshot");
  if (!summary) throw std::runtime_error("the store refused the picture");
  store.close(summary->doc_id);
}

void BM_CaptureIntoTheStoreAgainstReference(benchmark::State& state, const Reference& reference) {
  lv_engine::ImageStore store(std::uint64_t{8} << 30, {}, lv_engine::decode_file);
  try {
    lv_bench::compare_side_by_side(
        state,
        [&] {
          fs::remove(reference.arguments.back());
          run_or_throw(reference.program, reference.arguments, 0);
        },
        [&] { capture_into(store); });
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_CaptureIntoTheStore(benchmark::State& state) {
  lv_engine::ImageStore store(std::uint64_t{8} << 30, {}, lv_engine::decode_file);
  try {
    for (auto _ : state) capture_into(store);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// The cost of a helper process that does nothing: refused at once for its command line.
void BM_HelperStartsAndLeaves(benchmark::State& state) {
  try {
    for (auto _ : state) run_or_throw(LV_SCREENCAPTURE, {"-x"}, 2);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_HelperWritesItsFile(benchmark::State& state, const fs::path& out) {
  try {
    for (auto _ : state) {
      fs::remove(out);
      run_or_throw(LV_SCREENCAPTURE, {"-x", "-m", out.string()}, 0);
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_StoreTakesTheScreen(benchmark::State& state) {
  lv_engine::ImageStore store(std::uint64_t{8} << 30, {}, lv_engine::decode_file);
  const lv_engine::Raster& shot = lv_bench::screenshot_4k();
  const std::size_t row = std::size_t(kWidth) * 4;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::uint8_t> screen(row * kHeight);
    for (std::size_t y = 0; y < kHeight; ++y) std::memcpy(&screen[y * row], &shot.rgba[y * shot.width * 4], row);
    state.ResumeTiming();
    auto summary = store.insert_derived({kWidth, kHeight, std::move(screen)}, "Screenshot");
    if (!summary) {
      state.SkipWithError("the store refused the picture");
      return;
    }
    store.close(summary->doc_id);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const pid_t xvfb = start_xvfb();
  Display* desktop = xvfb > 0 ? XOpenDisplay(nullptr) : nullptr;
  if (desktop == nullptr) {
    std::fputs("screen_grab_bench: Xvfb did not start\n", stderr);
    return 1;
  }
  show_screenshot(desktop);
  const fs::path out = fs::temp_directory_path() / ("lv-grab-bench-" + std::to_string(::getpid()) + ".png");
  std::vector<Reference> references;
  if (fs::exists("/usr/bin/maim")) references.push_back({"maim", "/usr/bin/maim", {"-u", out.string()}});
  if (fs::exists("/usr/bin/scrot")) references.push_back({"scrot", "/usr/bin/scrot", {"-o", out.string()}});
  if (references.empty()) {
    std::puts("no reference program (maim or scrot): no ratio");
    benchmark::RegisterBenchmark("capture_into_store", BM_CaptureIntoTheStore)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  } else {
    benchmark::RegisterBenchmark(("capture_into_store_against_" + references.front().name).c_str(),
                                 BM_CaptureIntoTheStoreAgainstReference, references.front())
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(15);
  }
  benchmark::RegisterBenchmark("helper_starts_and_leaves", BM_HelperStartsAndLeaves)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("helper_writes_its_file", BM_HelperWritesItsFile, out)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("store_takes_the_screen", BM_StoreTakesTheScreen)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove(out, ignored);
  XCloseDisplay(desktop);
  ::kill(xvfb, SIGTERM);
  ::waitpid(xvfb, nullptr, 0);
  return 0;
}
