#pragma once
// The loop of a running take: every pass it turns the flags the recording windows set into what the
// recorder does (a new segment for new sound or pointer settings, a pause, a resume), announces every
// change of phase, and ends by saving what was recorded, or nothing when the take was discarded.
//
// A recorder that fails to pause or that stops by itself does not cost the user the take: the loop
// ends as for a stop and the segments already kept are saved; the reason is reported as a warning.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "lv_capture/capture_error.hpp"
#include "lv_record/clock.hpp"
#include "lv_record/recording.hpp"
#include "lv_record/take_state.hpp"

namespace lv_record {

// What the loop asks of the recorder; `Recording` is one, the tests bring their own.
class TakeEngine {
 public:
  virtual ~TakeEngine() = default;
  virtual bool is_recording() const = 0;
  // A segment was kept, or one is being recorded: there is something to save.
  virtual bool has_recorded() const = 0;
  virtual std::expected<void, CaptureError> pause() = 0;
  virtual std::expected<void, CaptureError> resume() = 0;
  virtual std::optional<Instant> segment_started() const = 0;
  virtual std::optional<std::chrono::nanoseconds> last_part_length() const = 0;
  // Adopted by the next segment.
  virtual void set_sound(const Sound& sound) = 0;
  virtual void set_pointer(bool show_pointer) = 0;
  virtual bool shows_pointer() const = 0;
  // A recorder that draws the pointer into its frames makes it big itself, and the desktop's pointer is
  // left alone; one that records the desktop's pointer needs the desktop's enlarged.
  virtual bool draws_pointer() const = 0;
  virtual void set_big_pointer(bool big) = 0;
  virtual void set_blur(std::span<const Rect> boxes) = 0;
  virtual bool has_exited() = 0;
  virtual CaptureError failure(const std::string& message) const = 0;
  // Saves the take at `destination`; the engine is spent afterwards.
  virtual std::expected<void, CaptureError> finish(const std::filesystem::path& destination) = 0;
};

// A `Recording` with the join and cut it saves with.
class RecordingEngine final : public TakeEngine {
 public:
  RecordingEngine(Recording recording, Join join, Cut cut)
      : recording_(std::move(recording)), join_(std::move(join)), cut_(std::move(cut)) {}

  bool is_recording() const override { return recording_ && recording_->is_recording(); }
  bool has_recorded() const override { return recording_ && (!recording_->parts().empty() || is_recording()); }
  std::expected<void, CaptureError> pause() override { return recording_->pause(); }
  std::expected<void, CaptureError> resume() override { return recording_->resume(); }
  std::optional<Instant> segment_started() const override { return recording_->segment_started(); }
  std::optional<std::chrono::nanoseconds> last_part_length() const override { return recording_->last_part_length(); }
  void set_sound(const Sound& sound) override { recording_->set_sound(sound); }
  void set_pointer(bool show_pointer) override { recording_->set_pointer(show_pointer); }
  bool shows_pointer() const override { return recording_->shows_pointer(); }
  bool draws_pointer() const override { return recording_ && recording_->draws_pointer(); }
  void set_big_pointer(bool big) override { recording_->set_big_pointer(big); }
  void set_blur(std::span<const Rect> boxes) override { recording_->set_blur(boxes); }
  bool has_exited() override { return recording_ && recording_->has_exited(); }
  CaptureError failure(const std::string& message) const override { return recording_->failure(message); }
  std::expected<void, CaptureError> finish(const std::filesystem::path& destination) override;

 private:
  std::optional<Recording> recording_;
  Join join_;
  Cut cut_;
};

// The microphone a pulse source name stands for when none is chosen.
inline constexpr const char* default_microphone = "@DEFAULT_SOURCE@";

// The sound settings as the take's flags hold them, as a segment records them.
Sound sound_of(bool microphone, const std::optional<std::string>& microphone_id, bool system);

struct LoopHooks {
  // Every change of phase, with the take's status after it ("record-state").
  std::function<void(const RecordStatus&)> announce;
  std::function<void(const std::string&)> warn;
  // The desktop's enlarged pointer on or off; false when the desktop refused.
  std::function<bool(bool)> big_pointer;
  std::chrono::milliseconds period{50};
};

enum class TakeEnd { saved, nothing };

// Runs until the take is stopped, discarded or fails. The take starts as `sound` and the pointer as the
// engine has it; `state`'s flags say what is wanted from then on.
std::expected<TakeEnd, CaptureError> run_take(TakeEngine& engine, RecordState& state, Sound sound,
                                              const std::filesystem::path& destination, const LoopHooks& hooks);

}  // namespace lv_record
