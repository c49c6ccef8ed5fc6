/*
 * Adds up the recorded time across pauses and reports it with the phase. Clock holds finished
 * stretches as a total and the running one as its start instant, so reading the status changes
 * nothing. ClockSlot guards an optional Clock with a mutex; before begin and after clear, its
 * calls do nothing or return none.
 */
#include "lv_record/clock.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "lv_base/json_write.hpp"

namespace lv_record {

const char* phase_name(Phase phase) {
  switch (phase) {
    case Phase::recording: return "recording";
    case Phase::pausing: return "pausing";
    case Phase::paused: return "paused";
    case Phase::resuming: return "resuming";
    case Phase::stopping: return "stopping";
  }
  return "paused";
}

std::string status_json(const RecordStatus& status) {
  lv_base::json::Json out = lv_base::json::Json::object();
  out["phase"] = phase_name(status.phase);
  out["recordedMs"] = status.recorded_ms;
  out["canPause"] = status.can_pause;
  return lv_base::json::to_compact_text(out);
}

std::uint64_t whole_ms(std::chrono::nanoseconds recorded) {
  return recorded.count() <= 0 ? 0 : std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(recorded).count());
}

void Clock::set_phase(Phase phase, Instant now, std::optional<Instant> counted_from) {
  // Every phase change closes the running stretch, even recording to recording. A now before its
  // start counts as zero.
  if (since_) {
    last_stretch_ = now > *since_ ? now - *since_ : std::chrono::nanoseconds(0);
    recorded_ += last_stretch_;
    since_.reset();
  }
  phase_ = phase;
  // An earlier counted_from backdates the stretch; a later one is cut to now.
  if (phase == Phase::recording) since_ = counted_from ? std::min(*counted_from, now) : now;
}

RecordStatus Clock::status(Instant now) const {
  std::chrono::nanoseconds total = recorded_;
  if (since_ && now > *since_) total += now - *since_;
  return {phase_, whole_ms(total), can_pause_};
}

// Swaps the measured length of the last closed stretch for the movie's: 5000 ms measured and 4960
// ms in the movie take 40 ms off the total. Repeating the call with the same length changes
// nothing, and a negative length keeps the measurement.
void Clock::settle_last_stretch(std::chrono::nanoseconds movie) {
  if (movie < std::chrono::nanoseconds(0)) return;
  recorded_ += movie - last_stretch_;
  last_stretch_ = movie;
}

void ClockSlot::settle_last_stretch(std::chrono::nanoseconds movie) {
  std::lock_guard lock(mutex_);
  if (clock_) clock_->settle_last_stretch(movie);
}

void ClockSlot::begin() {
  std::lock_guard lock(mutex_);
  clock_.emplace();
}

void ClockSlot::clear() {
  std::lock_guard lock(mutex_);
  clock_.reset();
}

std::optional<RecordStatus> ClockSlot::set_phase(Phase phase, Instant now, std::optional<Instant> counted_from) {
  // One lock covers both the change and the reading, so the returned status belongs to this
  // change.
  std::lock_guard lock(mutex_);
  if (!clock_) return std::nullopt;
  clock_->set_phase(phase, now, counted_from);
  return clock_->status(now);
}

std::optional<RecordStatus> ClockSlot::status(Instant now) const {
  std::lock_guard lock(mutex_);
  if (!clock_) return std::nullopt;
  return clock_->status(now);
}

}  // namespace lv_record
