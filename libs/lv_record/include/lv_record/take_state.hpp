#pragma once
// What one take shares between the command that runs it, the commands that steer it and the pickers:
// flags the take's loop reads every pass, the few values under a short lock, the clock, the pick
// answers and the studio's state. One per process, for the whole run; a take claims it and leaves it
// clean when it ends, however it ends.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lv_record/clock.hpp"
#include "lv_record/pick.hpp"
#include "lv_record/plan.hpp"
#include "lv_record/pointer.hpp"

namespace lv_record {

// A value read and written only under its own lock, held for the one call.
template <typename T>
class Guarded {
 public:
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  T take() {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, T{});
  }
  template <typename Change>
  auto change(Change change) {
    std::lock_guard lock(mutex_);
    return change(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

// The studio as the front end reads it.
struct StudioInfo {
  Rect area;  // the recorded area in points
  double scale = 1;
  bool audio = false;
  bool can_audio = false;
  std::optional<std::string> mic_device;
  bool system_audio = false;
  bool can_system_audio = false;
  bool camera = false;
  Pointer pointer = Pointer::normal;
  bool can_hide_pointer = false;
};

// Keys "area", "scale", "audio", "canAudio", "micDevice", "systemAudio", "canSystemAudio", "camera",
// "pointer", "canHidePointer", in that order.
std::string studio_info_json(const StudioInfo& info);

// Present while the studio's windows are open.
struct Studio {
  StudioInfo info;
  PhysRect area;  // kept to place the camera bubble later
  bool camera_full = false;
};

using ScreenAnswer = std::shared_ptr<PickAnswer<std::size_t>>;
using RegionAnswer = std::shared_ptr<PickAnswer<RegionPick>>;

struct RecordState {
  // Read by the take's loop every pass.
  std::atomic<bool> stop{false};
  std::atomic<bool> discard{false};  // also cancels a pick
  std::atomic<bool> pause{false};
  std::atomic<bool> audio{false};
  std::atomic<bool> system_audio{false};
  Guarded<std::optional<std::string>> mic;  // none: the default microphone
  Guarded<Pointer> pointer;

  ClockSlot clock;  // present from the moment the take is ready until it ends
  Guarded<ScreenAnswer> screen_pick;
  Guarded<RegionAnswer> region_pick;
  Guarded<std::optional<Studio>> studio;
  // The drawing layer's live blur areas, in physical pixels of the desktop: a recorder that can blur
  // what it records reads them.
  Guarded<std::vector<Rect>> blur;

  std::atomic<bool> busy{false};
  std::atomic<bool> started{false};      // the take is ready; its bar and studio are open or opening
  std::atomic<bool> window_pick{false};  // this take's pick is a window pick

  RecordState() { pointer.set(Pointer::normal); }
};

// The one take of the process, held from the claim until the command that runs it answers; letting go
// leaves the state as no take had run (the busy flag cleared last, so a new take only finds it clean).
class TakeClaim {
 public:
  // None when a take holds the state already: that take is not touched.
  static std::optional<TakeClaim> claim(RecordState& state);

  TakeClaim(TakeClaim&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
  TakeClaim(const TakeClaim&) = delete;
  TakeClaim& operator=(const TakeClaim&) = delete;
  TakeClaim& operator=(TakeClaim&&) = delete;
  ~TakeClaim();

 private:
  explicit TakeClaim(RecordState& state) : state_(&state) {}
  RecordState* state_;
};

}  // namespace lv_record
