#pragma once
// The logic of the screen, window and region pickers: one overlay per monitor, whose page answers in
// its own CSS pixels; the native side turns that answer into desktop pixels, follows the pointer while
// the user chooses and lets Escape cancel from anywhere. Windows, events and keys stay behind the small
// interfaces below, so all of it runs without a display.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lv_record {

inline constexpr std::string_view screen_prefix = "rec-screen-";
inline constexpr std::string_view region_prefix = "rec-region-";
inline constexpr int hover_every_ticks = 15;
inline constexpr std::chrono::milliseconds pick_tick{16};

// Physical pixels of the desktop, with the scale of the monitor or window they belong to.
struct PhysRect {
  double x = 0, y = 0, w = 0, h = 0, scale = 1;
  friend bool operator==(const PhysRect&, const PhysRect&) = default;
};

// CSS pixels of an overlay page, from its top-left corner.
struct CssRect {
  double x = 0, y = 0, w = 0, h = 0;
};

struct PointerAt {
  double x = 0, y = 0;
  friend bool operator==(const PointerAt&, const PointerAt&) = default;
};

// Scales are raised to 0.1 before anything is divided by them.
double usable_scale(double scale);

// The monitor index of an overlay from its label: the prefix, then an unsigned decimal number (one
// leading "+" allowed). None for anything else, or a number too large.
std::optional<std::size_t> overlay_index(std::string_view label, std::string_view prefix);

// A rectangle picked on an overlay whose top-left corner lies at `origin` (physical) on a monitor of
// `scale`. Neither rounded nor clamped.
PhysRect picked_on_desktop(const CssRect& picked, double scale, double origin_x, double origin_y);

struct RegionPick {
  std::size_t monitor = 0;
  PhysRect area;
};

// What a take accepts of a region or window pick: at least 2 by 2 physical pixels, on a listed monitor.
std::optional<RegionPick> accepted(const std::optional<RegionPick>& answer, std::size_t monitor_count);

// The monitor whose logical frame overlaps the logical rectangle most; on a tie the later one. None when
// the rectangle overlaps no monitor.
std::optional<std::size_t> monitor_of(std::span<const PhysRect> monitors, double x, double y, double w, double h);

// The first monitor whose physical frame holds the physical point.
std::optional<std::size_t> pointer_monitor(std::span<const PhysRect> monitors, double x, double y);

// What the overlays are told while the user chooses.
class PickEvents {
 public:
  virtual ~PickEvents() = default;
  // "record-hover" to every window: the screen under the pointer.
  virtual void hover(std::size_t monitor) = 0;
  // "record-pointer" to one overlay: where the pointer is on it, or none when it left.
  virtual void pointer(std::size_t overlay, std::optional<PointerAt> at) = 0;
};

// Follows the pointer, one tick at a time, for one pick.
class PickTracker {
 public:
  // `pointer_scale` divides the pointer's position before it is compared with the monitors' frames.
  PickTracker(std::vector<PhysRect> monitors, double pointer_scale, bool by_hover);

  // `pointer`: physical, none when it cannot be read.
  void tick(std::optional<PointerAt> pointer, PickEvents& events);

 private:
  void hover_tick(std::optional<PointerAt> pointer, PickEvents& events);
  void pointer_tick(std::optional<PointerAt> pointer, PickEvents& events);

  std::vector<PhysRect> monitors_;
  double pointer_scale_;
  bool by_hover_;
  std::optional<std::size_t> hover_;
  std::uint32_t ticks_ = 0;
  std::optional<std::pair<std::size_t, PointerAt>> last_;
};

// The one answer of a pick: the first answer counts, later ones are dropped. An answer may be "no
// choice". Any thread.
template <typename Choice>
class PickAnswer {
 public:
  // False when an answer was already given.
  bool give(std::optional<Choice> choice) {
    {
      std::lock_guard lock(mutex_);
      if (answer_) return false;
      answer_.emplace(std::move(choice));
    }
    changed_.notify_all();
    return true;
  }
  // Every page went away without answering.
  void abandon() { give(std::nullopt); }

  // The answer, when one came within `wait`.
  std::optional<std::optional<Choice>> wait_for(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [&] { return answer_.has_value(); });
    return answer_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::optional<Choice>> answer_;
};

// The pointer loop of a pick: a tick of `tracker` with the pointer from `read_pointer`, then a wait of
// up to one tick for the answer, until the answer or `cancel`. A cancelled pick has no choice.
template <typename Choice>
std::optional<Choice> wait_pick(PickAnswer<Choice>& answer, const std::atomic<bool>& cancel, PickTracker& tracker,
                                const std::function<std::optional<PointerAt>()>& read_pointer, PickEvents& events) {
  while (!cancel.load()) {
    tracker.tick(read_pointer(), events);
    if (auto given = answer.wait_for(pick_tick)) return *given;
  }
  return std::nullopt;
}

// The global shortcut service, as far as the pick needs it.
class KeyGrabs {
 public:
  virtual ~KeyGrabs() = default;
  virtual std::expected<void, std::string> grab_escape(std::function<void()> on_press) = 0;
  virtual void release_escape() = 0;
};

// Escape held for one pick: pressing it sets the cancel flag. A refused grab is reported through `warn`
// ("Esc while picking: {}") and the pick goes on without it.
class EscapeKey {
 public:
  static EscapeKey hold(KeyGrabs& keys, std::atomic<bool>& cancel, const std::function<void(const std::string&)>& warn);
  bool registered() const { return registered_; }
  // Lets the key go, when it was held.
  void release(KeyGrabs& keys);

 private:
  bool registered_ = false;
};

}  // namespace lv_record
