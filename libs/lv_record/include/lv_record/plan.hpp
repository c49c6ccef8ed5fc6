#pragma once
// What a take records: the monitor that holds the wanted area, grabbed whole by the ffmpeg program, and
// the part of it that is cut out when the take is saved; the cut happens once, at the end.

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lv_capture/screenshot.hpp"

namespace lv_record {

// An area in root-window pixels, or a crop in fractions of the recorded frame.
struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Target {
  Rect area;                 // what is grabbed
  std::optional<Rect> crop;  // fractions of the recorded frame; none when the area is the whole grab
};

// On one monitor: that whole monitor, and the wanted part of it as a crop unless the area comes within
// 1 pixel of the monitor's edges on every side. Across several: the wanted area itself, cut to the box
// around those monitors, without a crop. None when the area overlaps no monitor.
std::optional<Target> choose_target(const Rect& wanted, std::span<const lv_capture::DisplayRect> monitors);

// Halves away from zero; not a number is 0; too large values saturate.
long long round_away(double value);

struct Plan {
  std::filesystem::path program;
  std::string name;  // in every message: "ffmpeg"
  std::vector<std::string> args;  // the last one is the segment's path
  // Added to the recorder's environment: its full report goes to `report`, beside the segment.
  std::vector<std::string> environment;
  std::filesystem::path report;
};

// The grab of `area` on `display` (":0"), 30 frames a second, H.264 in 4:2:0 (a frame of odd width or
// height is padded by one black line), with or without the pointer.
Plan plan(const std::filesystem::path& ffmpeg, const std::string& display, const Rect& area, bool show_pointer,
          const std::filesystem::path& segment);

// When the grab took its first frame, in seconds since the epoch, from the recorder's report: where the
// movie's time begins, on the clock that the grab stamps its frames with.
std::optional<double> first_grab(const std::filesystem::path& report);

// Where a segment's sound ends on the steady clock, the mix putting it there against its pictures' end:
// half a tick (of 1/30 s) before the end of the pictures, which begin at its first grab (seconds since
// the epoch) and last `length`, placed by the two clocks read together at `steady_now` and
// `system_now`, after the recorder ended. None when that end lies well after now (the wall clock was
// set back meanwhile).
std::optional<std::chrono::steady_clock::time_point> sound_end(double first_grab, std::chrono::nanoseconds length,
                                                               std::chrono::steady_clock::time_point steady_now,
                                                               std::chrono::system_clock::time_point system_now);

// The size of the frames the plan writes: the area rounded as the grab rounds it, then made even.
Rect encoded_size(const Rect& area);

}  // namespace lv_record
