#include "lv_record/plan.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace lv_record {
namespace {

bool overlaps(const Rect& a, const lv_capture::DisplayRect& m) {
  return a.x < m.x + m.width && m.x < a.x + a.w && a.y < m.y + m.height && m.y < a.y + a.h;
}

long long even_up(long long value) { return value + (value & 1); }

// The report's file name as ffmpeg reads it from its environment: options are split at colons, and a
// per cent sign begins a pattern.
std::string report_option(const std::filesystem::path& report) {
  std::string file;
  for (const char c : report.string()) {
    if (c == '%') file += '%';
    else if (c == ':' || c == '\\' || c == '\'') file += '\\';
    file += c;
  }
  return "FFREPORT=file=" + file + ":level=32";
}

}  // namespace

long long round_away(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);  // halves away from zero
  if (rounded >= double(std::numeric_limits<long long>::max())) return std::numeric_limits<long long>::max();
  if (rounded <= double(std::numeric_limits<long long>::min())) return std::numeric_limits<long long>::min();
  return static_cast<long long>(rounded);
}

Rect encoded_size(const Rect& area) {
  return {0, 0, double(even_up(std::max(1LL, round_away(area.w)))), double(even_up(std::max(1LL, round_away(area.h))))};
}

std::optional<Target> choose_target(const Rect& wanted, std::span<const lv_capture::DisplayRect> monitors) {
  std::optional<Rect> box;
  int overlapped = 0;
  for (const lv_capture::DisplayRect& m : monitors) {
    if (!(m.width > 0 && m.height > 0) || !overlaps(wanted, m)) continue;
    ++overlapped;
    if (!box) {
      box = Rect{m.x, m.y, m.width, m.height};
      continue;
    }
    const double right = std::max(box->x + box->w, m.x + m.width), bottom = std::max(box->y + box->h, m.y + m.height);
    box->x = std::min(box->x, m.x);
    box->y = std::min(box->y, m.y);
    box->w = right - box->x;
    box->h = bottom - box->y;
  }
  if (!box) return std::nullopt;
  const double left = std::max(wanted.x, box->x), top = std::max(wanted.y, box->y);
  const double right = std::min(wanted.x + wanted.w, box->x + box->w);
  const double bottom = std::min(wanted.y + wanted.h, box->y + box->h);
  // Across monitors the grab takes the area itself: the root window holds every monitor, and the box
  // around them is mostly pixels nobody asked for, each costing the encoder.
  if (overlapped > 1) return Target{{left, top, right - left, bottom - top}, std::nullopt};
  Target target{*box, std::nullopt};
  const bool covers = left - box->x < 1 && top - box->y < 1 && box->x + box->w - right < 1 &&
                      box->y + box->h - bottom < 1;
  if (!covers) {
    // Fractions of the frame as written, which may have gained a padding line.
    const Rect frame = encoded_size(*box);
    target.crop = Rect{(left - box->x) / frame.w, (top - box->y) / frame.h, (right - left) / frame.w,
                       (bottom - top) / frame.h};
  }
  return target;
}

Plan plan(const std::filesystem::path& ffmpeg, const std::string& display, const Rect& area, bool show_pointer,
          const std::filesystem::path& segment) {
  const long long w = std::max(1LL, round_away(area.w)), h = std::max(1LL, round_away(area.h));
  std::vector<std::string> args = {
      "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error",
      "-f", "x11grab", "-framerate", "30", "-draw_mouse", show_pointer ? "1" : "0",
      "-video_size", fmt::format("{}x{}", w, h),
      "-i", fmt::format("{}+{},{}", display, round_away(area.x), round_away(area.y)),
      "-c:v", "libx264", "-preset", "ultrafast", "-crf", "18", "-pix_fmt", "yuv420p", "-r", "30",
      // A grab is stamped with the moment it was taken, and the constant rate puts it on the nearest
      // tick, repeating a picture when a grab comes late. By default a grab is dropped only when it
      // falls more than two ticks behind the pictures written: the grabs that come in a burst after a
      // stall (the encoder's start, a loaded machine) then push every later picture up to 70 ms behind
      // its moment, and the movie longer than the time it covered, for the rest of the segment. Half
      // a tick keeps each picture on its own tick.
      "-frame_drop_threshold", "0.5"};
  if (w % 2 != 0 || h % 2 != 0) {
    args.insert(args.end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2"});
  }
  // Written through at once, so the file's first bytes tell when the first frame was taken.
  args.insert(args.end(), {"-flush_packets", "1", "-y", segment.string()});
  std::filesystem::path report = segment;
  report.replace_extension(".report");
  // The report, not the log, says when the first frame was taken (it keeps what the log leaves out at
  // the level that keeps the log's tail to the recorder's complaints).
  return {ffmpeg, "ffmpeg", std::move(args), {report_option(report)}, report};
}

std::optional<double> first_grab(const std::filesystem::path& report) {
  // The input's description, near the top: "  Duration: N/A, start: 1797551730.254027, bitrate: ...".
  // Only a plain file is read: the folder is the take's own, but nothing here may block on a pipe.
  const int fd = ::open(report.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::string text;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    text.resize(64 * 1024);
    const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
    text.resize(got > 0 ? std::size_t(got) : 0);
  }
  ::close(fd);
  constexpr std::string_view key = ", start: ";
  const std::size_t input = text.find("Input #0");
  const std::size_t at = input == std::string::npos ? input : text.find(key, input);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t from = at + key.size();
  const std::string value = text.substr(from, text.find_first_of(",\n", from) - from);
  char* end = nullptr;
  const double seconds = std::strtod(value.c_str(), &end);
  if (end == value.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0) return std::nullopt;
  return seconds;
}

std::optional<std::chrono::steady_clock::time_point> sound_end(double first_grab, std::chrono::nanoseconds length,
                                                               std::chrono::steady_clock::time_point steady_now,
                                                               std::chrono::system_clock::time_point system_now) {
  // The last picture lasts a tick beyond its grab, and a grab sits within half a tick of its picture:
  // a recorder that ended right after its last grab leaves an end up to a tick and a half after its
  // last grab, which may be after the moment it was seen to end.
  constexpr auto ahead_allowed = std::chrono::milliseconds(100);
  // The grab takes a picture on each tick of what the screen shows then: a change shows from the tick
  // after it, half a tick late on average, and its sound is put as late.
  constexpr auto half_tick = std::chrono::nanoseconds(1'000'000'000 / 60);
  const auto first = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(first_grab)));
  const auto pictures_end = steady_now - (system_now - first) + length;
  if (pictures_end > steady_now + ahead_allowed) return std::nullopt;
  return pictures_end - half_tick;
}

}  // namespace lv_record
