#include "record/bar_return.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "lv_record/pick.hpp"

namespace lv_app_lib::record {
namespace {

using lv_shell::Monitor;
using lv_shell::PixelPoint;
using lv_shell::PixelRect;

const std::string bar_label = "rec-bar";
// Enough of the bar to see it and take it by an empty part.
constexpr double shown_points = 40;
// Apart from the monitor's edges, as the bar is placed when it opens.
constexpr double edge_points = 12;
// A window manager's drag moves the window in steps; a pause this long between two is the drag's end
// or a hand resting, which the primary button tells apart.
constexpr std::chrono::milliseconds settle{300};
constexpr std::chrono::milliseconds button_poll{200};

int overlap(int a, int a_size, int b, int b_size) { return std::max(0, std::min(a + a_size, b + b_size) - std::max(a, b)); }

int gap(int a, int a_size, int b, int b_size) { return std::max({0, b - (a + a_size), a - (b + b_size)}); }

bool shows(const PixelRect& bar, const Monitor& monitor) {
  const double need = shown_points * lv_record::usable_scale(monitor.scale_factor);
  const PixelRect& m = monitor.frame;
  return overlap(bar.position.x, bar.size.width, m.position.x, m.size.width) >= std::min(need, double(bar.size.width)) &&
         overlap(bar.position.y, bar.size.height, m.position.y, m.size.height) >= std::min(need, double(bar.size.height));
}

// The monitor closest to the bar; among those it touches, the one that holds most of it.
const Monitor& nearest(const PixelRect& bar, const std::vector<Monitor>& monitors) {
  const auto distance = [&](const Monitor& monitor) {
    const PixelRect& m = monitor.frame;
    return std::hypot(double(gap(bar.position.x, bar.size.width, m.position.x, m.size.width)),
                      double(gap(bar.position.y, bar.size.height, m.position.y, m.size.height)));
  };
  const auto held = [&](const Monitor& monitor) {
    const PixelRect& m = monitor.frame;
    return double(overlap(bar.position.x, bar.size.width, m.position.x, m.size.width)) *
           overlap(bar.position.y, bar.size.height, m.position.y, m.size.height);
  };
  return *std::min_element(monitors.begin(), monitors.end(), [&](const Monitor& a, const Monitor& b) {
    const double da = distance(a), db = distance(b);
    return da != db ? da < db : held(a) > held(b);
  });
}

// `at` moved as little as keeps [at, at + size) `margin` inside [start, start + length); a bar longer
// than that room keeps its start side in.
int inside(int at, int size, int start, int length, int margin) {
  return std::max(start + margin, std::min(at, start + length - margin - size));
}

void check(const std::shared_ptr<RecordingState>& recording, const std::shared_ptr<windows::WindowHost>& windows,
           std::uint64_t move) {
  if (recording->bar_moves != move || !windows->exists(bar_label)) return;
  if (recording->primary_held && recording->primary_held()) {
    windows->after(button_poll, [recording, windows, move] { check(recording, windows, move); });
    return;
  }
  auto position = windows->outer_position(bar_label);
  auto size = windows->outer_size(bar_label);
  if (!position || !size) return;
  const PixelRect bar{*position, *size};
  auto back = bar_brought_back(bar, windows->monitors());
  if (!back) return;
  spdlog::info("recording: the bar was left off the screens at {},{}; it goes back to {},{}", bar.position.x,
               bar.position.y, back->x, back->y);
  const double k = lv_record::usable_scale(windows->scale_factor(bar_label).value_or(1.0));
  (void)windows->set_position(bar_label, back->x / k, back->y / k);
}

}  // namespace

std::optional<PixelPoint> bar_brought_back(const PixelRect& bar, const std::vector<Monitor>& monitors) {
  if (monitors.empty() || std::ranges::any_of(monitors, [&](const Monitor& m) { return shows(bar, m); }))
    return std::nullopt;
  const Monitor& home = nearest(bar, monitors);
  const int margin = int(std::lround(edge_points * lv_record::usable_scale(home.scale_factor)));
  const PixelRect& m = home.frame;
  return PixelPoint{inside(bar.position.x, bar.size.width, m.position.x, m.size.width, margin),
                    inside(bar.position.y, bar.size.height, m.position.y, m.size.height, margin)};
}

void bar_moved(const std::shared_ptr<RecordingState>& recording, const std::shared_ptr<windows::WindowHost>& windows) {
  const std::uint64_t move = ++recording->bar_moves;
  windows->after(settle, [recording, windows, move] { check(recording, windows, move); });
}

}  // namespace lv_app_lib::record
