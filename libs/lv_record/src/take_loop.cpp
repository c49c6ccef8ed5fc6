#include "lv_record/take_loop.hpp"

#include <fmt/format.h>

#include <thread>
#include <vector>

namespace lv_record {
namespace {

using Steady = std::chrono::steady_clock;

class Loop {
 public:
  Loop(TakeEngine& engine, RecordState& state, Sound sound, const LoopHooks& hooks)
      : engine_(engine), state_(state), sound_(std::move(sound)), hooks_(hooks) {}

  std::expected<TakeEnd, CaptureError> run(const std::filesystem::path& destination) {
    for (;;) {
      if (state_.discard.load()) return TakeEnd::nothing;
      if (state_.stop.load()) break;
      follow_pointer_mode();
      follow_blur();
      if (!adopt_settings()) break;
      if (!follow_pause_request()) break;
      if (engine_.has_exited()) {
        hooks_.warn(engine_.failure("stopped recording").text());
        break;
      }
      std::this_thread::sleep_for(hooks_.period);
    }
    if (!engine_.has_recorded()) return TakeEnd::nothing;
    // The running segment ends before the stop is announced, so that the time announced is the movie's.
    if (engine_.is_recording()) {
      (void)state_.clock.set_phase(Phase::stopping, Steady::now());
      (void)end_segment("the last part of the recording is lost: {}", true);
    }
    if (!engine_.has_recorded()) return TakeEnd::nothing;
    phase(Phase::stopping);
    if (auto saved = engine_.finish(destination); !saved) return std::unexpected(saved.error());
    return TakeEnd::saved;
  }

 private:
  void phase(Phase next, std::optional<Instant> counted_from = std::nullopt) {
    if (auto status = state_.clock.set_phase(next, Steady::now(), counted_from)) hooks_.announce(*status);
  }

  // Checked every pass: a recorder that draws the pointer can fall back mid-take to one that does not,
  // and the desktop's pointer then has to take over.
  void follow_pointer_mode() {
    const bool wanted = state_.pointer.get() == Pointer::big;
    const bool drawn = engine_.draws_pointer();
    if (drawn && drawn_big_ != wanted) {
      engine_.set_big_pointer(wanted);
      drawn_big_ = wanted;
    }
    const bool desktop_wanted = wanted && !drawn;
    if (desktop_wanted == desktop_big_) return;
    if (!hooks_.big_pointer(desktop_wanted) && desktop_wanted) hooks_.warn("the pointer cannot be made bigger");
    desktop_big_ = desktop_wanted;
  }

  void follow_blur() {
    std::vector<Rect> boxes = state_.blur.get();
    if (boxes == blur_) return;
    engine_.set_blur(boxes);
    blur_ = std::move(boxes);
  }

  // New sound or pointer settings go into a new segment; the phase stays and the clock runs on, so the
  // user sees one recording. False when the next segment would not start.
  bool adopt_settings() {
    const Sound wanted = sound_of(state_.audio.load(), state_.mic.get(), state_.system_audio.load());
    const bool show_pointer = shows_pointer(state_.pointer.get());
    if (wanted == sound_ && show_pointer == engine_.shows_pointer()) return true;
    const bool was_recording = engine_.is_recording();
    // The clock runs on across the change: the user sees one recording.
    if (was_recording && !end_segment("recording could not pause: {}", false)) return false;
    engine_.set_sound(wanted);
    sound_ = wanted;
    engine_.set_pointer(show_pointer);
    if (!was_recording) return true;
    if (auto resumed = engine_.resume(); !resumed) {
      hooks_.warn(fmt::format("recording could not resume: {}", resumed.error().text()));
      return false;
    }
    return true;
  }

  bool follow_pause_request() {
    const bool pause = state_.pause.load();
    if (pause && engine_.is_recording()) {
      phase(Phase::pausing);
      if (!end_segment("recording could not pause: {}", true)) return false;
      phase(Phase::paused);
    } else if (!pause && !engine_.is_recording()) {
      phase(Phase::resuming);
      if (auto resumed = engine_.resume(); !resumed) {
        hooks_.warn(fmt::format("recording could not resume: {}", resumed.error().text()));
        return false;
      }
      phase(Phase::recording, engine_.segment_started());
    }
    return true;
  }

  // With `settle`, once the clock has closed the segment's stretch, the segment's movie rather than the
  // wall clock is what the clock counts for it.
  bool end_segment(std::string_view warning, bool settle) {
    if (auto paused = engine_.pause(); !paused) {
      hooks_.warn(fmt::format(fmt::runtime(warning), paused.error().text()));
      return false;
    }
    if (auto length = engine_.last_part_length(); length && settle) state_.clock.settle_last_stretch(*length);
    return true;
  }

  TakeEngine& engine_;
  RecordState& state_;
  Sound sound_;
  const LoopHooks& hooks_;
  bool desktop_big_ = false;
  std::optional<bool> drawn_big_;
  std::vector<Rect> blur_;
};

}  // namespace

std::expected<void, CaptureError> RecordingEngine::finish(const std::filesystem::path& destination) {
  if (!recording_) return std::unexpected(CaptureError::failed("the recording was saved already"));
  Recording take = std::move(*recording_);
  recording_.reset();
  return std::move(take).finish(destination, join_, cut_);
}

Sound sound_of(bool microphone, const std::optional<std::string>& microphone_id, bool system) {
  Sound sound;
  sound.system = system;
  if (microphone) sound.microphone = microphone_id.value_or(default_microphone);
  return sound;
}

std::expected<TakeEnd, CaptureError> run_take(TakeEngine& engine, RecordState& state, Sound sound,
                                              const std::filesystem::path& destination, const LoopHooks& hooks) {
  return Loop(engine, state, std::move(sound), hooks).run(destination);
}

}  // namespace lv_record
