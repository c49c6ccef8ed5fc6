#include "lv_record/plan.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lv_record {
namespace {

bool overlaps(const Rect& a, const lv_capture::DisplayRect& m) {
  return a.x < m.x + m.width && m.x < a.x + a.w && a.y < m.y + m.height && m.y < a.y + a.h;
}

long long even_up(long long value) { return value + (value & 1); }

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
      "-c:v", "libx264", "-preset", "ultrafast", "-crf", "18", "-pix_fmt", "yuv420p", "-r", "30"};
  if (w % 2 != 0 || h % 2 != 0) {
    args.insert(args.end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2"});
  }
  // Written through at once, so the file's first bytes tell when the first frame was taken.
  args.insert(args.end(), {"-flush_packets", "1", "-y", segment.string()});
  return {ffmpeg, "ffmpeg", std::move(args)};
}

}  // namespace lv_record
