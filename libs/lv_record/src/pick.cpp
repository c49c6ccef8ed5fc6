/*
 * Relates places on the desktop to monitors while an area is being picked, and reports the pointer
 * as it moves among them. The free functions work on the values they are given. `PickTracker`
 * remembers the last tick, so that `pointer_tick` reports changes alone, while `hover_tick` also
 * repeats itself at intervals. `EscapeKey` ties the Esc grab to a flag that cancels.
 */
#include "lv_record/pick.hpp"

#include <algorithm>
#include <charconv>

namespace lv_record {

// Keeps a zero or negative scale out of the divisions below.
double usable_scale(double scale) { return std::max(scale, 0.1); }

std::optional<std::size_t> overlay_index(std::string_view label, std::string_view prefix) {
  if (label.size() <= 10 || !label.starts_with(prefix)) return std::nullopt;
  std::string_view rest = label.substr(prefix.size());
  // `from_chars` takes no plus sign, so one is removed first; a number too large for the index is
  // refused by its error.
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty() || !std::ranges::all_of(rest, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return index;
}

// Scaled first, then moved: x 100 at scale 1.5 on a monitor at 1920 gives 2070.
PhysRect picked_on_desktop(const CssRect& picked, double scale, double origin_x, double origin_y) {
  return {origin_x + picked.x * scale, origin_y + picked.y * scale, picked.w * scale, picked.h * scale, scale};
}

std::optional<RegionPick> accepted(const std::optional<RegionPick>& answer, std::size_t monitor_count) {
  if (!answer || answer->monitor >= monitor_count) return std::nullopt;
  // The negated test also refuses a size that is not a number.
  if (!(answer->area.w >= 2 && answer->area.h >= 2)) return std::nullopt;
  return answer;
}

std::optional<std::size_t> monitor_of(std::span<const PhysRect> monitors, double x, double y, double w, double h) {
  std::optional<std::size_t> best;
  double best_area = 0;
  for (std::size_t index = 0; index < monitors.size(); ++index) {
    const PhysRect& monitor = monitors[index];
    // Each monitor is brought to the window's units by its own scale.
    const double s = usable_scale(monitor.scale);
    const double left = monitor.x / s, top = monitor.y / s;
    const double across = std::max(std::min(x + w, left + monitor.w / s) - std::max(x, left), 0.0);
    const double down = std::max(std::min(y + h, top + monitor.h / s) - std::max(y, top), 0.0);
    const double area = across * down;
    // The largest overlap wins and a tie goes to the later monitor; a window that merely touches
    // an edge has no area there.
    if (area > 0 && area >= best_area) {
      best = index;
      best_area = area;
    }
  }
  return best;
}

std::optional<std::size_t> pointer_monitor(std::span<const PhysRect> monitors, double x, double y) {
  for (std::size_t index = 0; index < monitors.size(); ++index) {
    const PhysRect& m = monitors[index];
    // The right and bottom edges belong to the neighbour: with two monitors 1920 wide side by
    // side, x 1920 is on the second.
    if (x >= m.x && x < m.x + m.w && y >= m.y && y < m.y + m.h) return index;
  }
  return std::nullopt;
}

PickTracker::PickTracker(std::vector<PhysRect> monitors, double pointer_scale, bool by_hover)
    : monitors_(std::move(monitors)), pointer_scale_(usable_scale(pointer_scale)), by_hover_(by_hover) {}

void PickTracker::tick(std::optional<PointerAt> pointer, PickEvents& events) {
  if (by_hover_) hover_tick(pointer, events);
  else pointer_tick(pointer, events);
}

void PickTracker::hover_tick(std::optional<PointerAt> pointer, PickEvents& events) {
  const auto under = pointer ? pointer_monitor(monitors_, pointer->x, pointer->y) : std::nullopt;
  ++ticks_;
  // Off every monitor the last screen stays announced.
  if (under && under != hover_) {
    hover_ = under;
    // A count of 0 makes the test below announce a new screen at once; after that it is repeated
    // once in `hover_every_ticks`.
    ticks_ = 0;
  }
  if (hover_ && ticks_ % hover_every_ticks == 0) events.hover(*hover_);
}

void PickTracker::pointer_tick(std::optional<PointerAt> pointer, PickEvents& events) {
  std::optional<std::pair<std::size_t, PointerAt>> now;
  if (pointer) {
    // The pointer is divided by one common scale but each monitor's corner by its own, and the
    // difference is the place within that monitor.
    const double px = pointer->x / pointer_scale_, py = pointer->y / pointer_scale_;
    for (std::size_t index = 0; index < monitors_.size() && !now; ++index) {
      const PhysRect& m = monitors_[index];
      const double s = usable_scale(m.scale);
      const PointerAt q{px - m.x / s, py - m.y / s};
      if (q.x >= 0 && q.x < m.w / s && q.y >= 0 && q.y < m.h / s) now.emplace(index, q);
    }
  }
  if (now == last_) return;
  // The monitor left behind hears that the pointer is gone before the next one hears where it is.
  if (last_ && (!now || last_->first != now->first)) events.pointer(last_->first, std::nullopt);
  if (now) events.pointer(now->first, now->second);
  last_ = now;
}

EscapeKey EscapeKey::hold(KeyGrabs& keys, std::atomic<bool>& cancel, const std::function<void(const std::string&)>& warn) {
  // An earlier grab is let go before the new one is made. If the new one fails, picking goes on
  // with a warning. `cancel` is held by reference and must outlive the grab.
  keys.release_escape();
  EscapeKey key;
  auto grabbed = keys.grab_escape([&cancel] { cancel.store(true); });
  if (grabbed) key.registered_ = true;
  else warn("Esc while picking: " + grabbed.error());
  return key;
}

void EscapeKey::release(KeyGrabs& keys) {
  // A key that was never grabbed is not released, and a second call does nothing.
  if (registered_) keys.release_escape();
  registered_ = false;
}

}  // namespace lv_record
