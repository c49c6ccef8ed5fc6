// Sound and picture in step over a long take: a pattern flashes white and beeps together every 10 s
// into a null output of a PulseAudio server of its own, and a take of the whole 640x480 screen with the
// computer's sound records it; then the same with the ffmpeg program's own x11grab and pulse inputs.
// A second pair of takes has long silences between the beeps (the output gets nothing, its monitor goes
// quiet). For each take: how far every beep is from its flash, in the first minute, the last and each
// minute on its own, and how long the sound track is against the pictures.
//   LV_RECORD_SYNC_SECONDS: the length of each take (600 by default).
//   LV_RECORD_SYNC_EACH: also every flash with how far its beep is.
//   LV_RECORD_SYNC_KIND: "steady" or "silences" for one pair of takes only (both by default), so that
//   the two can run side by side, each on servers of its own.
//   LV_RECORD_SYNC_WHO: the recorders to run, among "process", "program" and "x11grab" (all by default).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "../tests/movie_reading.hpp"
#include "../tests/pulse_server.hpp"
#include "../tests/running_child.hpp"
#include "lv_media/ffmpeg_backend.hpp"
#include "lv_media/ffmpeg_locator.hpp"
#include "lv_record/recording.hpp"
#include "lv_x11/screen_layout.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr double kPeriod = 10;
constexpr double kWithinMs = 40;

using lv_record::test_support::program_output;
using lv_record::test_support::RunningChild;

// The moments the screen turns white, from the frames' own times.
std::vector<double> flashes(const fs::path& movie) {
  std::vector<double> times;
  // One time a line. (In CSV, a frame with side data, such as the first, adds a line of its own, and
  // every later time would belong to the frame before.)
  const std::string stamps = program_output("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "frame=pts_time", "-of", "default=nw=1:nk=1", movie.string()});
  const std::string gray = program_output("ffmpeg", {"-v", "error", "-nostdin", "-i", movie.string(), "-map", "0:v:0",
                                      "-vf", "scale=8:6,format=gray", "-fps_mode", "passthrough", "-f", "rawvideo",
                                      "pipe:1"});
  std::vector<double> pts;
  for (std::size_t at = 0; at < stamps.size();) {
    const std::size_t end = std::min(stamps.find('\n', at), stamps.size());
    if (end > at) pts.push_back(std::atof(stamps.substr(at, end - at).c_str()));
    at = end + 1;
  }
  if (pts.size() * 48 != gray.size())
    throw std::runtime_error(fmt::format("{}: {} frame times for {} frames", movie.string(), pts.size(), gray.size() / 48));
  // A screen already white in the first frame is no flash that began in the take: its beep may have
  // played before the sound was recorded.
  std::optional<bool> white;
  for (std::size_t frame = 0; frame < pts.size() && (frame + 1) * 48 <= gray.size(); ++frame) {
    int sum = 0;
    for (int i = 0; i < 48; ++i) sum += static_cast<unsigned char>(gray[frame * 48 + std::size_t(i)]);
    const bool now = sum / 48 > 128;
    if (white && now && !*white) times.push_back(pts[frame]);
    white = now;
  }
  return times;
}

// The moments a beep starts: the first loud millisecond after half a second of quiet.
std::vector<double> beeps(const fs::path& movie) {
  const std::string raw = program_output("ffmpeg", {"-v", "error", "-nostdin", "-i", movie.string(), "-map", "0:a:0",
                                     "-f", "s16le", "-ac", "1", "-ar", "48000", "pipe:1"});
  std::vector<double> times;
  double last_loud = -1;
  for (std::size_t ms = 0; (ms + 1) * 96 <= raw.size(); ++ms) {
    int peak = 0;
    for (std::size_t i = 0; i < 48; ++i) {
      std::int16_t sample;
      std::memcpy(&sample, raw.data() + (ms * 48 + i) * 2, 2);
      peak = std::max(peak, std::abs(int(sample)));
    }
    const double t = double(ms) / 1000;
    if (peak > 4000) {
      if (last_loud < 0 || t - last_loud > 0.5) times.push_back(t);
      last_loud = t;
    }
  }
  return times;
}

double stream_fact(const fs::path& movie, const char* which, const char* fact) {
  return std::atof(program_output("ffprobe", {"-v", "error", "-select_streams", which, "-show_entries",
                              fmt::format("stream={}", fact), "-of", "csv=p=0", movie.string()})
                       .c_str());
}

void report(const std::string& name, const fs::path& movie, double seconds) {
  const auto seen = flashes(movie);
  auto heard = beeps(movie);
  // Beeps are counted in samples from the sound's own start; flashes carry the pictures' times. The
  // two are put on one time line before any beep is paired with a flash.
  const double sound_starts = stream_fact(movie, "a:0", "start_time");
  for (double& beep : heard) beep += sound_starts;
  // Each minute on its own, so that a fault that comes and goes shows where it was.
  struct Minute {
    std::size_t paired = 0, within = 0;
    double low = 0, high = 0;
  };
  std::vector<Minute> minutes(std::size_t(std::ceil(seconds / 60)) + 1);
  double worst_first = 0, worst_last = 0, worst = 0;
  std::size_t paired = 0, within = 0;
  for (double flash : seen) {
    const auto nearest = std::ranges::min_element(heard, {}, [&](double beep) { return std::abs(beep - flash); });
    if (nearest == heard.end() || std::abs(*nearest - flash) > kPeriod / 2) continue;
    ++paired;
    const double off = (*nearest - flash) * 1000;
    within += std::abs(off) <= kWithinMs;
    if (std::getenv("LV_RECORD_SYNC_EACH")) fmt::print("  flash {:9.3f} s  beep {:+7.1f} ms\n", flash, off);
    if (std::abs(off) > std::abs(worst)) worst = off;
    if (flash < 60 && std::abs(off) > std::abs(worst_first)) worst_first = off;
    if (flash > seconds - 60 && std::abs(off) > std::abs(worst_last)) worst_last = off;
    Minute& minute = minutes[std::min(minutes.size() - 1, std::size_t(std::max(flash, 0.0) / 60))];
    minute.low = minute.paired ? std::min(minute.low, off) : off;
    minute.high = minute.paired ? std::max(minute.high, off) : off;
    ++minute.paired;
    minute.within += std::abs(off) <= kWithinMs;
  }
  const double video = stream_fact(movie, "v:0", "duration"), sound = stream_fact(movie, "a:0", "duration");
  fmt::print("{:<34} flashes {:>3}  beeps {:>3}  paired {:>3}  within {:.0f} ms {:>3}  worst beep-flash {:+7.1f} ms  "
             "first minute {:+7.1f} ms  last minute {:+7.1f} ms  sound-picture {:+7.1f} ms\n",
             name, seen.size(), heard.size(), paired, kWithinMs, within, worst, worst_first, worst_last,
             (sound - video) * 1000);
  for (std::size_t m = 0; m < minutes.size(); ++m) {
    if (minutes[m].paired == 0) continue;
    fmt::print("  minute {:>2}: {} paired, {} within {:.0f} ms, beep-flash {:+7.1f} .. {:+7.1f} ms\n", m + 1,
               minutes[m].paired, minutes[m].within, kWithinMs, minutes[m].low, minutes[m].high);
  }
  std::fflush(stdout);
}

std::unique_ptr<RunningChild> pattern(bool quiet) {
  std::vector<std::string> words = {LV_FLASH_BEEP, fmt::format("{}", kPeriod)};
  if (quiet) words.emplace_back("quiet");
  auto child = std::make_unique<RunningChild>(words);
  if (child->line() != "ready") throw std::runtime_error("the pattern did not start");
  return child;
}

fs::path ours(const fs::path& folder, double seconds, bool in_process) {
  const char* display = std::getenv("DISPLAY");
  lv_record::Screen screen{lv_media::find_ffmpeg(), display ? display : "", lv_x11::screen_layout().displays, in_process};
  auto recording = lv_record::Recording::start({0, 0, 640, 480}, false, screen);
  if (!recording) throw std::runtime_error(recording.error().text());
  recording->set_sound({true, std::nullopt});
  if (auto resumed = recording->resume(); !resumed) throw std::runtime_error(resumed.error().text());
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const fs::path movie = folder / "lorvane.mov";
  auto join = [](std::span<const fs::path> parts, const fs::path& output) -> std::expected<void, std::string> {
    auto joined = lv_media::concat_ffmpeg(parts, output, output);
    if (!joined) return std::unexpected(joined.error().text());
    return {};
  };
  auto cut = [](const fs::path&, const fs::path&, const lv_record::Rect&) -> std::expected<void, std::string> {
    return std::unexpected(std::string("the whole screen needs no cut"));
  };
  if (auto done = std::move(*recording).finish(movie, join, cut); !done) throw std::runtime_error(done.error().text());
  return movie;
}

fs::path theirs(const fs::path& folder, double seconds) {
  const fs::path movie = folder / "ffmpeg.mov";
  RunningChild child({"ffmpeg", "-y", "-v", "error", "-nostdin", "-f", "x11grab", "-framerate", "30", "-i",
                       std::getenv("DISPLAY"), "-f", "pulse", "-i", "lvsink.monitor", "-c:v", "libx264", "-preset",
                       "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ar", "48000", movie.string()});
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  child.stop(SIGINT);
  return movie;
}

bool chosen(std::string_view recorder) {
  const char* who = std::getenv("LV_RECORD_SYNC_WHO");
  return who == nullptr || std::string_view(who).find(recorder) != std::string_view::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("LV_RECORD_BENCH_ON_XVFB") == nullptr) {
    ::setenv("LV_RECORD_BENCH_ON_XVFB", "1", 1);
    std::vector<char*> words = {const_cast<char*>(LV_RUN_ON_XVFB), const_cast<char*>("640x480x24"), argv[0]};
    for (int i = 1; i < argc; ++i) words.push_back(argv[i]);
    words.push_back(nullptr);
    ::execv(LV_RUN_ON_XVFB, words.data());
    return 127;
  }
  const char* asked = std::getenv("LV_RECORD_SYNC_SECONDS");
  const double seconds = asked ? std::atof(asked) : 600;
  const char* kind = std::getenv("LV_RECORD_SYNC_KIND");
  const std::optional<std::string> only = kind ? std::optional<std::string>(kind) : std::nullopt;
  lv_record::test_support::PulseServer server;
  if (!server.why_not().empty()) {
    fmt::print("record sync: skipped, {}\n", server.why_not());
    return 0;
  }
  lv_test::ScratchDir dir;
  fmt::print("record sync: takes of {} s, a flash and a beep every {} s\n", seconds, kPeriod);
  for (const bool quiet : {false, true}) {
    const std::string kind = quiet ? "long silences" : "steady sound";
    if (only && *only != (quiet ? "silences" : "steady")) continue;
    for (const bool in_process : {true, false}) {
      if (!chosen(in_process ? "process" : "program")) continue;
      const auto shown = pattern(quiet);
      report(fmt::format("Lorvane ({}), {}", in_process ? "in process" : "ffmpeg recorder", kind),
             ours(dir.path(), seconds, in_process), seconds);
    }
    if (chosen("x11grab")) {
      const auto shown = pattern(quiet);
      report("ffmpeg x11grab + pulse, " + kind, theirs(dir.path(), seconds), seconds);
    }
  }
  return 0;
}
