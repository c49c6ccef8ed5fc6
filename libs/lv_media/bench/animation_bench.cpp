// A 200-frame 800 x 600 GIF decoded into frames and saved turned a quarter, side by side with the
// ffmpeg program decoding it to raw RGBA and gifsicle turning it. The GIF is made here: every frame
// is a whole new picture of at most 256 colours (a moving colour field with bars and a bouncing box),
// as a GIF made from a video is.

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv_media/animation.hpp"
#include "lv_media/animation_rewrite.hpp"

// Times four jobs on one generated GIF: decoding it and turning it in this process, and the same
// two jobs handed to external programs. The GIF is built on the first call that needs it and kept
// at one path for the whole process, so later benchmarks reuse it. Each benchmark asks for that
// path before its loop starts, which keeps the encoding out of the measured time.
extern char** environ;

namespace {

namespace fs = std::filesystem;
// The benchmark names registered at the end spell these sizes out as text, so both have to change
// together.
constexpr int kWidth = 800, kHeight = 600, kFrames = 200;

// giflib compares the result with `length`; an item size of 1 makes fwrite count bytes.
int write_to(GifFileType* gif, const GifByteType* bytes, int length) {
  return int(std::fwrite(bytes, 1, std::size_t(length), static_cast<std::FILE*>(gif->UserData)));
}

fs::path folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("lv-animation-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

const fs::path& source_gif() {
  static const fs::path path = [] {
    const fs::path p = folder() / "a.gif";
    std::FILE* out = std::fopen(p.c_str(), "wb");
    int error = 0;
    GifFileType* gif = EGifOpen(out, write_to, &error);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, nullptr);
    std::vector<GifColorType> colors(256);
    for (int i = 0; i < 256; ++i)
      colors[std::size_t(i)] = {GifByteType(i), GifByteType((i * 3) & 255), GifByteType(255 - i)};
    std::vector<GifPixelType> line(kWidth);
    for (int f = 0; f < kFrames; ++f) {
      // Frames are left in place, wait 4 hundredths of a second (40 ms) and have no transparent
      // colour.
      GraphicsControlBlock control{1, false, 4, -1};
      GifByteType block[4];
      EGifGCBToExtension(&control, block);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
      ColorMapObject* map = GifMakeMapObject(256, colors.data());
      // The screen has no global colour map, so each frame carries its own. giflib copies the map,
      // which is why it can be freed at once.
      EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, map);
      GifFreeMapObject(map);
      // The box's corner stays within 50 to 550 across and 50 to 450 down, so its 120 x 90 pixels
      // never leave the canvas.
      const int box_x = int(300 + 250 * std::sin(f * 0.1)), box_y = int(250 + 200 * std::cos(f * 0.07));
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          // The mask keeps the field in 0 to 127, apart from the bars (200 to 207) and the box
          // (250). At x = 80, y = 24, f = 0 it gives 10 + 2 = 12.
          int v = ((x + 2 * f) / 8 + (y - f) / 12) & 127;
          if (y % 100 < 12) v = 200 + (x / 50) % 8;
          if (x >= box_x && x < box_x + 120 && y >= box_y && y < box_y + 90) v = 250;
          line[std::size_t(x)] = GifPixelType(v);
        }
        EGifPutLine(gif, line.data(), kWidth);
      }
    }
    EGifCloseFile(gif, &error);
    std::fclose(out);
    return p;
  }();
  return path;
}

bool run(std::vector<std::string> args) {
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, which must stay unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // No PATH search happens here, so the first argument has to be a full path.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal counts as failed too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void decode_frames(benchmark::State& state) {
  const fs::path& gif = source_gif();
  for (auto _ : state) {
    // Both limits leave the frames at full size: 480,000 pixels each, and 384,000,000 bytes of
    // RGBA for all 200.
    auto animation = lv_media::decode_animation(gif, 4'000'000, 402'653'184);
    if (!animation) state.SkipWithError(animation.error().text().c_str());
    benchmark::DoNotOptimize(animation->frames.data());
  }
}

void ffmpeg_decode(benchmark::State& state) {
  const fs::path& gif = source_gif();
  if (access("/usr/bin/ffmpeg", X_OK) != 0) return state.SkipWithError("ffmpeg is not installed");
  for (auto _ : state)
    if (!run({"/usr/bin/ffmpeg", "-v", "error", "-i", gif.string(), "-f", "rawvideo", "-pix_fmt", "rgba", "-y",
              "/dev/null"}))
      state.SkipWithError("ffmpeg failed");
}

void save_turned(benchmark::State& state) {
  const fs::path& gif = source_gif();
  const fs::path out = folder() / "turned.gif";
  for (auto _ : state)
    if (auto saved = lv_media::save_media_transformed(gif, out, {90, false}); !saved)
      state.SkipWithError(saved.error().text().c_str());
  state.counters["bytes"] = double(fs::file_size(out));
  state.counters["source_bytes"] = double(fs::file_size(gif));
}

void gifsicle_turn(benchmark::State& state) {
  const fs::path& gif = source_gif();
  const fs::path out = folder() / "gifsicle.gif";
  if (access("/usr/bin/gifsicle", X_OK) != 0)
    return state.SkipWithError("gifsicle is not installed (scripts/install-bench-deps installs it)");
  for (auto _ : state)
    if (!run({"/usr/bin/gifsicle", "--rotate-90", gif.string(), "-o", out.string()}))
      state.SkipWithError("gifsicle failed");
  state.counters["bytes"] = double(fs::file_size(out));
}

// Wall-clock time is needed for a fair comparison, since a child's work is not in this process's
// CPU time.
BENCHMARK(decode_frames)->Name("animation/decode_200x800x600_gif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpeg_decode)->Name("ffmpeg/decode_200x800x600_gif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(save_turned)->Name("animation/turn90_200x800x600_gif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(gifsicle_turn)->Name("gifsicle/turn90_200x800x600_gif")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
