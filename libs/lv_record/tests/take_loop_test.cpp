// The take's loop against an engine that only notes what it is asked: the flags the recording windows
// set become segments, pauses and phases, and every way out saves what it should and nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "lv_record/take_loop.hpp"

namespace lv_record {
namespace {

using namespace std::chrono_literals;

// Drives run_take through a whole take without recording anything. Take starts the loop on a
// second thread with its hooks writing phases, warnings and pointer changes into lists, while
// FakeEngine keeps the segments, parts, blur boxes and save path it was given. A test changes the
// flags in Take's state or the engine's failure switches, waits with reaches or passes until the
// loop has acted on them, then sets stop or causes another ending and calls end, which joins the
// thread. The engine has to be declared before the Take, which holds a reference to it and joins
// its thread on destruction.
class FakeEngine final : public TakeEngine {
 public:
  bool is_recording() const override { return recording_; }
  bool has_recorded() const override { return recording_ || kept > 0; }
  std::expected<void, CaptureError> pause() override {
    std::lock_guard lock(mutex);
    if (!recording_) return {};
    recording_ = false;
    // Recording is already off here but kept is not raised, so a segment whose pause fails is lost
    // while the parts before it still count in has_recorded.
    if (fail_pause) return std::unexpected(CaptureError::failed("the recorder hung"));
    ++kept;
    return {};
  }
  std::expected<void, CaptureError> resume() override {
    std::lock_guard lock(mutex);
    if (recording_) return {};
    // A failed resume leaves recording off and adds no segment.
    if (fail_resume) return std::unexpected(CaptureError::failed("the recorder would not start"));
    recording_ = true;
    // The segment copies the settings in force as it opens, so a set_sound or set_pointer call
    // shows up only in the next segment.
    segments.push_back({sound, pointer});
    return {};
  }
  std::optional<Instant> segment_started() const override { return std::chrono::steady_clock::now(); }
  std::optional<std::chrono::nanoseconds> last_part_length() const override { return std::nullopt; }
  void set_sound(const Sound& next) override { sound = next; }
  void set_pointer(bool show) override { pointer = show; }
  bool shows_pointer() const override { return pointer; }
  bool draws_pointer() const override { return draws.load(); }
  void set_big_pointer(bool on) override {
    std::lock_guard lock(mutex);
    drawn_big.push_back(on);
  }
  void set_blur(std::span<const Rect> boxes) override {
    std::lock_guard lock(mutex);
    blurs.emplace_back(boxes.begin(), boxes.end());
  }
  bool has_exited() override {
    // Counted before the recording test, so that passes made while the take is paused count too;
    // exited itself has an effect only while recording.
    ++passes_checked;
    return recording_ && exited.load();
  }
  CaptureError failure(const std::string& message) const override {
    return CaptureError::failed("ffmpeg " + message);
  }
  std::expected<void, CaptureError> finish(const std::filesystem::path& destination) override {
    std::lock_guard lock(mutex);
    // A segment still open at the save counts as a part, just as one closed by pause does.
    if (recording_) ++kept;
    recording_ = false;
    // Noted before the failure switch is looked at, so finished_at tells that a save was tried,
    // not that it succeeded.
    finished_at = destination;
    saved_parts = kept;
    if (fail_finish) return std::unexpected(CaptureError::failed("cannot join the recording: no space"));
    return {};
  }

  struct Segment {
    Sound sound;
    bool pointer;
  };
  std::mutex mutex;
  std::atomic<bool> recording_{false};
  std::atomic<bool> exited{false};
  std::atomic<bool> draws{false};
  // The loop asks once at the end of every pass that went through.
  std::atomic<int> passes_checked{0};
  std::vector<bool> drawn_big;
  std::vector<std::vector<Rect>> blurs;
  std::atomic<bool> fail_pause{false}, fail_resume{false}, fail_finish{false};
  int kept = 0;
  // Stays -1 until finish is called, which tells no save apart from a save of 0 parts.
  int saved_parts = -1;
  Sound sound;
  bool pointer = true;
  std::vector<Segment> segments;
  std::optional<std::filesystem::path> finished_at;
};

// The loop on a thread of its own, as the take runs it, with what it said on the way.
class Take {
 public:
  explicit Take(FakeEngine& engine, Sound sound = {}) : engine_(engine) {
    // The state and the hooks are set up before the thread starts, so the loop's first pass
    // already finds the take paused with a normal pointer.
    state.clock.begin();
    state.pause.store(true);
    state.pointer.set(Pointer::normal);
    hooks_.announce = [this](const RecordStatus& status) {
      std::lock_guard lock(mutex_);
      phases_.push_back(status.phase);
    };
    hooks_.warn = [this](const std::string& text) {
      std::lock_guard lock(mutex_);
      warnings_.push_back(text);
    };
    hooks_.big_pointer = [this](bool on) {
      std::lock_guard lock(mutex_);
      big_.push_back(on);
      return true;
    };
    hooks_.period = 2ms;
    thread_ = std::thread([this, sound] {
      answer_ = run_take(engine_, state, sound, "/movies/take.mov", hooks_);
      ended_.store(true);
    });
  }
  ~Take() {
    // A failed ASSERT leaves a test before it calls end. Without the stop the join would wait on a
    // running loop, and without the join the destruction of a joinable thread would terminate the
    // program.
    state.stop.store(true);
    if (thread_.joinable()) thread_.join();
  }

  // Waits for the phase to be announced (it may have been already).
  bool reaches(Phase phase) {
    for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
      {
        std::lock_guard lock(mutex_);
        // The whole history is searched, so a phase the take went through earlier answers at once.
        // To wait for a second recording phase, use passes instead.
        if (std::ranges::find(phases_, phase) != phases_.end()) return true;
      }
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  // Two whole passes of the loop (so at least one saw what the test changed before), or the loop's end.
  // Counted rather than slept: a loaded machine may not run the loop's thread for a long while.
  void passes() {
    const int from = engine_.passes_checked.load();
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
      // With 7 passes counted at the call, the 8th may have read the flags before the test changed
      // them, but the 9th began after that. The ended flag spares the full wait when the loop has
      // left and counts no more. Running out of time returns quietly, leaving the test's own
      // checks to fail.
      if (ended_.load() || engine_.passes_checked.load() >= from + 2) return;
      std::this_thread::sleep_for(1ms);
    }
  }

  std::expected<TakeEnd, CaptureError> end() {
    // The join also makes answer_ readable without a lock. Call this once: a second join on the
    // same thread throws.
    thread_.join();
    return *answer_;
  }
  std::vector<Phase> phases() {
    std::lock_guard lock(mutex_);
    return phases_;
  }
  std::vector<std::string> warnings() {
    std::lock_guard lock(mutex_);
    return warnings_;
  }
  std::vector<bool> big() {
    std::lock_guard lock(mutex_);
    return big_;
  }

  RecordState state;

 private:
  FakeEngine& engine_;
  LoopHooks hooks_;
  std::mutex mutex_;
  std::vector<Phase> phases_;
  std::vector<std::string> warnings_;
  std::vector<bool> big_;
  std::optional<std::expected<TakeEnd, CaptureError>> answer_;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

TEST(TakeLoop, RunsPausesResumesAndSavesOnStop) {
  FakeEngine engine;
  Take take(engine);
  take.passes();
  EXPECT_TRUE(engine.segments.empty()) << "a take starts paused";
  take.state.pause.store(false);
  ASSERT_TRUE(take.reaches(Phase::recording));
  take.state.pause.store(true);
  ASSERT_TRUE(take.reaches(Phase::paused));
  take.state.pause.store(false);
  // Phase::recording is already in the history from the first segment, so reaches would not wait
  // for this resume.
  take.passes();
  take.state.stop.store(true);
  auto end = take.end();
  ASSERT_TRUE(end) << end.error().text();
  EXPECT_EQ(*end, TakeEnd::saved);
  EXPECT_EQ(engine.finished_at, std::filesystem::path("/movies/take.mov"));
  // One part was closed by the pause, the second was still to be closed when stop came.
  EXPECT_EQ(engine.saved_parts, 2);
  EXPECT_EQ(take.phases(), (std::vector{Phase::resuming, Phase::recording, Phase::pausing, Phase::paused,
                                        Phase::resuming, Phase::recording, Phase::stopping}));
  EXPECT_TRUE(take.warnings().empty());
}

// Each row: how the take ends, whether a movie is saved, the warning, and the answer's failure.
struct Ending {
  const char* name;
  // Runs on the test's thread while the loop is going, and must leave the loop a reason to end,
  // since end joins without a time limit.
  void (*act)(Take&, FakeEngine&);
  // Whether finish is called at all; a save that fails counts as true here.
  bool saved;
  const char* warning;  // empty: none
  const char* failure;  // empty: the take answers without failing
};

const Ending endings[] = {
    {"stopped before it ever ran", [](Take& t, FakeEngine&) { t.state.stop.store(true); }, false, "", ""},
    {"discarded while recording",
     [](Take& t, FakeEngine&) {
       t.state.pause.store(false);
       t.reaches(Phase::recording);
       t.state.discard.store(true);
     },
     false, "", ""},
    {"a pause that fails keeps the segments before it",
     [](Take& t, FakeEngine& e) {
       t.state.pause.store(false);
       t.reaches(Phase::recording);
       t.state.pause.store(true);
       t.reaches(Phase::paused);
       // Switched on only after the first pause went through, so kept is 1 when the second pause
       // fails and there is something to save.
       e.fail_pause = true;
       t.state.pause.store(false);
       t.passes();
       t.state.pause.store(true);
     },
     true, "recording could not pause: capture failed: the recorder hung", ""},
    {"a recorder that stops by itself is saved as far as it got",
     [](Take& t, FakeEngine& e) {
       t.state.pause.store(false);
       t.reaches(Phase::recording);
       e.exited.store(true);
     },
     true, "capture failed: ffmpeg stopped recording", ""},
    {"a resume that fails saves what was recorded",
     [](Take& t, FakeEngine& e) {
       t.state.pause.store(false);
       t.reaches(Phase::recording);
       t.state.pause.store(true);
       t.reaches(Phase::paused);
       // Set while the take is still paused. Were pause cleared first, the loop could resume
       // successfully and the row would never end.
       e.fail_resume = true;
       t.state.pause.store(false);
     },
     true, "recording could not resume: capture failed: the recorder would not start", ""},
    {"a failed save is the answer",
     [](Take& t, FakeEngine& e) {
       e.fail_finish = true;
       t.state.pause.store(false);
       t.reaches(Phase::recording);
       t.state.stop.store(true);
     },
     true, "", "capture failed: cannot join the recording: no space"},
};

TEST(TakeLoop, EveryWayOutSavesWhatItShould) {
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    FakeEngine engine;
    Take take(engine);
    ending.act(take, engine);
    auto end = take.end();
    EXPECT_EQ(engine.finished_at.has_value(), ending.saved);
    if (*ending.failure) {
      ASSERT_FALSE(end);
      EXPECT_EQ(end.error().text(), ending.failure);
    } else {
      ASSERT_TRUE(end) << end.error().text();
      EXPECT_EQ(*end, ending.saved ? TakeEnd::saved : TakeEnd::nothing);
    }
    const auto warnings = take.warnings();
    if (*ending.warning) EXPECT_EQ(warnings, std::vector<std::string>{ending.warning});
    else EXPECT_TRUE(warnings.empty());
    const auto phases = take.phases();
    // The stopping phase belongs to the save: a take that ends with nothing to save, or is
    // discarded, does not announce it.
    EXPECT_EQ(std::ranges::count(phases, Phase::stopping), ending.saved ? 1 : 0);
  }
}

TEST(TakeLoop, NewSoundOrPointerSettingsStartANewSegmentWithoutAPhase) {
  FakeEngine engine;
  Take take(engine, sound_of(false, std::nullopt, false));
  take.state.pause.store(false);
  ASSERT_TRUE(take.reaches(Phase::recording));
  take.state.mic.set("alsa_input.usb");
  take.passes();
  ASSERT_EQ(engine.segments.size(), 1u) << "a microphone chosen while it is off changes nothing";
  take.state.audio.store(true);
  // Each change gets its own passes, as two changes seen in one pass could share a segment. The
  // four segments are the first, microphone on, pointer hidden and microphone off.
  take.passes();
  take.state.pointer.set(Pointer::hidden);
  take.passes();
  take.state.audio.store(false);
  take.passes();
  take.state.stop.store(true);
  ASSERT_TRUE(take.end());
  ASSERT_EQ(engine.segments.size(), 4u);
  EXPECT_EQ(engine.segments[1].sound.microphone, std::optional<std::string>("alsa_input.usb"));
  EXPECT_TRUE(engine.segments[1].pointer);
  EXPECT_FALSE(engine.segments[2].pointer);
  EXPECT_EQ(engine.segments[3].sound.microphone, std::nullopt);
  EXPECT_EQ(take.phases(), (std::vector{Phase::resuming, Phase::recording, Phase::stopping}));
}

TEST(TakeLoop, TheBigPointerFollowsTheModeOncePerChange) {
  FakeEngine engine;
  Take take(engine);
  take.state.pointer.set(Pointer::big);
  take.passes();
  take.state.pointer.set(Pointer::hidden);
  take.passes();
  take.state.stop.store(true);
  ASSERT_TRUE(take.end());
  // The take stays paused throughout, so the mode is followed without a segment. The normal
  // pointer at the start causes no call, big gives true and hidden gives false.
  EXPECT_EQ(take.big(), (std::vector{true, false}));
}

// A recorder that draws the pointer makes it big in its frames and the desktop's pointer stays as it is,
// until the recorder falls back to one that records the desktop's pointer.
TEST(TakeLoop, ABigPointerIsDrawnByTheRecorderThatCanAndByTheDesktopOtherwise) {
  FakeEngine engine;
  engine.draws.store(true);
  Take take(engine);
  take.state.pointer.set(Pointer::big);
  take.passes();
  {
    // The loop is still running and may write drawn_big, hence the lock; after end the list is
    // read without one.
    std::lock_guard lock(engine.mutex);
    EXPECT_EQ(engine.drawn_big, (std::vector{true}));
  }
  EXPECT_EQ(take.big(), std::vector<bool>{});
  engine.draws.store(false);
  // The mode is still big, so the change of recorder alone makes the loop ask the desktop for a
  // big pointer.
  take.passes();
  take.state.pointer.set(Pointer::normal);
  take.passes();
  take.state.stop.store(true);
  ASSERT_TRUE(take.end());
  EXPECT_EQ(take.big(), (std::vector{true, false}));
  // Going back to normal reached the desktop's hook only; the recorder that no longer draws was
  // told nothing more.
  EXPECT_EQ(engine.drawn_big, (std::vector{true}));
}

TEST(TakeLoop, BlurBoxesReachTheRecorderOncePerChange) {
  FakeEngine engine;
  Take take(engine);
  const std::vector<Rect> boxes{{10, 20, 30, 40}, {0, 0, 8, 8}};
  take.state.blur.set(boxes);
  take.passes();
  // These further passes see the same boxes and must not send them again. The later empty list is
  // a change of its own, and it clears the blur.
  take.passes();
  take.state.blur.set({});
  take.passes();
  take.state.stop.store(true);
  ASSERT_TRUE(take.end());
  EXPECT_EQ(engine.blurs, (std::vector<std::vector<Rect>>{boxes, {}}));
}

TEST(TakeLoop, TheDefaultMicrophoneIsTheServersDefaultSource) {
  EXPECT_EQ(sound_of(true, std::nullopt, true), (Sound{true, default_microphone}));
  // A named microphone that is switched off leaves the same Sound as none at all, so choosing one
  // while it is off makes no difference to compare.
  EXPECT_EQ(sound_of(false, "mic", false), Sound{});
}

}  // namespace
}  // namespace lv_record
