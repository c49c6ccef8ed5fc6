// The take's recorded time on instants the test chooses: only "recording" counts, a pause holds the
// value, and milliseconds are truncated.

#include "lv_record/clock.hpp"

#include <gtest/gtest.h>

namespace lv_record {
namespace {

using namespace std::chrono_literals;

// The clock is handed each instant as an argument, so these tests never wait and any fixed origin
// will do.
const Instant t0{};

TEST(RecordClock, PauseHoldsTheTimeAndResumingAddsToIt) {
  Clock clock;
  clock.set_phase(Phase::resuming, t0);
  clock.set_phase(Phase::recording, t0);
  EXPECT_EQ(clock.status(t0 + 1500ms).recorded_ms, 1500u);
  // Counting ends when the pause is asked for: the 100 ms until the recorder has paused add
  // nothing.
  clock.set_phase(Phase::pausing, t0 + 1500ms);
  clock.set_phase(Phase::paused, t0 + 1600ms);
  EXPECT_EQ(clock.status(t0 + 1700ms), (RecordStatus{Phase::paused, 1500, true}));
  EXPECT_EQ(clock.status(t0 + 1h).recorded_ms, 1500u);
  clock.set_phase(Phase::resuming, t0 + 1h);
  clock.set_phase(Phase::recording, t0 + 1h);
  // The 1500 ms held over the pause plus 700 ms since recording began again make 2200.
  EXPECT_EQ(clock.status(t0 + 1h + 700ms), (RecordStatus{Phase::recording, 2200, true}));
  // Stopping holds the value just as pausing does.
  clock.set_phase(Phase::stopping, t0 + 1h + 700ms);
  EXPECT_EQ(clock.status(t0 + 2h), (RecordStatus{Phase::stopping, 2200, true}));
}

TEST(RecordClock, MillisecondsAreTruncated) {
  Clock clock;
  clock.set_phase(Phase::recording, t0);
  // One nanosecond short of two seconds is still 1999; rounding would give 2000.
  EXPECT_EQ(clock.status(t0 + 1s + 999'999'999ns).recorded_ms, 1999u);
  EXPECT_EQ(whole_ms(1s + 999'999'999ns), 1999u);
}

TEST(RecordClock, CountsFromTheFirstFrameWhenTheRecorderSaysSoLater) {
  Clock clock;
  // The recorder took its first frame at 0.2 s and was known to run at 0.9 s.
  clock.set_phase(Phase::recording, t0 + 900ms, t0 + 200ms);
  // 1200 less 200 is 1000; counting from the phase change at 900 would give 300.
  EXPECT_EQ(clock.status(t0 + 1200ms).recorded_ms, 1000u);
  // A moment after `now` is taken as now: time is never counted before it happened.
  Clock later;
  later.set_phase(Phase::recording, t0 + 100ms, t0 + 5s);
  // The start at 5 s is pulled back to 100 ms, and 600 less 100 is 500.
  EXPECT_EQ(later.status(t0 + 600ms).recorded_ms, 500u);
}

TEST(RecordClock, ANewTakeIsPausedAtZero) {
  // Ten seconds pass without a phase being set, and none of them count.
  EXPECT_EQ(Clock().status(t0 + 10s), (RecordStatus{Phase::paused, 0, true}));
}

TEST(RecordClock, StatusKeysComeInTheirOrder) {
  EXPECT_EQ(status_json({Phase::paused, 0, true}), R"({"phase":"paused","recordedMs":0,"canPause":true})");
  const std::pair<Phase, const char*> names[] = {{Phase::recording, "recording"}, {Phase::pausing, "pausing"},
                                                 {Phase::paused, "paused"},       {Phase::resuming, "resuming"},
                                                 {Phase::stopping, "stopping"}};
  // Each phase goes out under its own name, here with canPause false, which the line above does
  // not cover.
  for (const auto& [phase, name] : names)
    EXPECT_EQ(status_json({phase, 2200, false}),
              std::string(R"({"phase":")") + name + R"(","recordedMs":2200,"canPause":false})");
}

TEST(RecordClockSlot, WithoutATakeThereIsNothingToAnnounce) {
  ClockSlot slot;
  EXPECT_FALSE(slot.status(t0));
  // Without a take a phase change is dropped and returns nothing, so there is no status to send.
  EXPECT_FALSE(slot.set_phase(Phase::recording, t0));
  slot.begin();
  EXPECT_EQ(slot.status(t0), (RecordStatus{Phase::paused, 0, true}));
  EXPECT_EQ(slot.set_phase(Phase::recording, t0), (RecordStatus{Phase::recording, 0, true}));
  EXPECT_EQ(slot.set_phase(Phase::paused, t0 + 250ms), (RecordStatus{Phase::paused, 250, true}));
  // After clear() the slot answers as it did before begin().
  slot.clear();
  EXPECT_FALSE(slot.status(t0));
  EXPECT_FALSE(slot.set_phase(Phase::paused, t0));
}

}  // namespace
}  // namespace lv_record
