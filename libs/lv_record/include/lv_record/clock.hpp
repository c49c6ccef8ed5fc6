#pragma once
// A take's phase and its recorded time. Only time spent in "recording" counts: a paused take's time
// stands still however long the pause lasts. Every call takes the moment it happens at, so the one
// clock serves the take (steady_clock::now()) and the tests (instants they choose).

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace lv_record {

using Instant = std::chrono::steady_clock::time_point;

// The stored order is the phase's value.
enum class Phase : std::uint8_t { recording, pausing, paused, resuming, stopping };

const char* phase_name(Phase phase);

struct RecordStatus {
  Phase phase = Phase::paused;
  std::uint64_t recorded_ms = 0;
  bool can_pause = true;
  friend bool operator==(const RecordStatus&, const RecordStatus&) = default;
};

// The payload of "record-state" and the answer of `record_status`: keys "phase", "recordedMs",
// "canPause", in that order.
std::string status_json(const RecordStatus& status);

class Clock {
 public:
  // A new take: paused, nothing recorded, pausable.
  Clock() = default;

  // Closes the stretch being counted, if any, at `now`, and opens a new one when `phase` is
  // "recording": from `counted_from` where given (the moment the recorder took its first frame, which
  // is where the movie's time begins, a little before the recorder is known to run), else from `now`.
  void set_phase(Phase phase, Instant now, std::optional<Instant> counted_from = std::nullopt);
  RecordStatus status(Instant now) const;

  // Once a segment has ended, its movie's real length replaces the stretch last counted for it: a
  // recorder takes a moment to start and to stop, and the saved movie, not the wall clock, is what
  // the user gets.
  void settle_last_stretch(std::chrono::nanoseconds movie);

 private:
  std::chrono::nanoseconds last_stretch_{0};
  std::chrono::nanoseconds recorded_{0};
  std::optional<Instant> since_;
  bool can_pause_ = true;
  Phase phase_ = Phase::paused;
};

// Whole milliseconds of a duration, truncated (1 s + 999,999,999 ns is 1999).
std::uint64_t whole_ms(std::chrono::nanoseconds recorded);

// The take's clock as the commands and the take's loop share it: present from the moment the take is
// ready until it ends. Each call holds the lock only for itself; the status to announce is handed back
// so that it is sent after the lock is released.
class ClockSlot {
 public:
  void begin();
  void clear();
  // None when no take has a clock: then nothing is to be announced.
  std::optional<RecordStatus> set_phase(Phase phase, Instant now,
                                        std::optional<Instant> counted_from = std::nullopt);
  std::optional<RecordStatus> status(Instant now) const;
  void settle_last_stretch(std::chrono::nanoseconds movie);

 private:
  mutable std::mutex mutex_;
  std::optional<Clock> clock_;
};

}  // namespace lv_record
