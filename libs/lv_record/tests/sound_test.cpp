// Taps and microphones on a PulseAudio server of the test's own: what a tap writes, how long its file
// is whatever its source does, and which sources count as microphones.

#include "lv_record/sound.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "pulse_server.hpp"
#include "sound_files.hpp"

namespace lv_record {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::PulseServer;

class SoundTaps : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.why_not().empty()) GTEST_SKIP() << server.why_not();
  }
  // Runs a tap for `run`, doing `meanwhile` after `after`.
  std::expected<void, std::string> tap_for(const std::optional<std::string>& source, std::chrono::milliseconds run,
                                           std::chrono::milliseconds after = 0ms,
                                           const std::function<void()>& meanwhile = {}) {
    auto tap = Tap::start(file, source);
    if (!tap) return std::unexpected(tap.error());
    const auto from = std::chrono::steady_clock::now();
    if (meanwhile) {
      std::this_thread::sleep_until(from + after);
      meanwhile();
    }
    std::this_thread::sleep_until(from + run);
    return tap->end(true);
  }

  PulseServer server;
  lv_test::ScratchDir dir;
  fs::path file = dir / "tap.pcm";
};

TEST_F(SoundTaps, TheMicrophonesAreTheSourcesThatMonitorNoOutput) {
  const auto inputs = audio_inputs();
  ASSERT_TRUE(inputs) << inputs.error();
  ASSERT_EQ(inputs->size(), 1u);
  EXPECT_EQ(inputs->front().id, "lvmic");
  EXPECT_FALSE(inputs->front().name.empty());
}

TEST_F(SoundTaps, TheComputersSoundLandsWhereItPlayedAndTheFileLastsTheTapsTime) {
  const fs::path tone = dir / "tone.pcm";
  test_support::write_tone(tone, 1, 0, 1);
  pid_t player = -1;
  const auto started = std::chrono::steady_clock::now();
  auto ended = tap_for(std::nullopt, 4000ms, 1000ms, [&] { player = PulseServer::play(tone); });
  const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  int status = 0;
  ::waitpid(player, &status, 0);
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_NEAR(tap_length(file).count(), ran, 0.1);
  const auto left = test_support::read_left(file);
  // Where the tone begins in the file: the first loud 10 ms.
  std::optional<double> onset;
  for (double at = 0; at < 3 && !onset; at += 0.01)
    if (test_support::loudness(left, at, at + 0.01) > 0.1) onset = at;
  ASSERT_TRUE(onset) << "the tone never reached the tap";
  // Never before it was played; later by what the null output holds in its first buffer before it
  // plays (most of a second).
  EXPECT_GE(*onset, 0.95);
  EXPECT_LT(*onset, 2.5);
  // The whole second, none of it lost to the silence that stood for the idle monitor before.
  EXPECT_GT(test_support::loudness(left, *onset + 0.05, *onset + 0.95), 0.1);
  EXPECT_LT(test_support::loudness(left, *onset + 1.1, *onset + 1.5), 0.01);
}

// The whole process held still for a while, as a loaded machine holds a thread it does not schedule:
// the server keeps what the source records meanwhile and hands it over late, all at once.
void hold_this_process_still(std::chrono::milliseconds how_long) {
  const pid_t self = ::getpid();
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::kill(self, SIGSTOP);
    const timespec pause{0, long(std::chrono::nanoseconds(how_long).count())};
    ::nanosleep(&pause, nullptr);
    ::kill(self, SIGCONT);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(holder, &status, 0) < 0 && errno == EINTR) {
  }
}

// Where the tone is in the file: its first and last loud 10 ms, and whether any 10 ms between is quiet.
struct Heard {
  double from = -1, to = -1;
  bool broken = false;
};
Heard heard(const std::vector<std::int16_t>& left) {
  Heard tone;
  std::optional<double> quiet_since;
  for (double at = 0; at + 0.01 <= double(left.size()) / tap_rate; at += 0.01) {
    if (test_support::loudness(left, at, at + 0.01) > 0.1) {
      if (tone.from < 0) tone.from = at;
      tone.broken = tone.broken || quiet_since.has_value();
      quiet_since.reset();
      tone.to = at + 0.01;
    } else if (tone.from >= 0 && !quiet_since) {
      quiet_since = at;
    }
  }
  return tone;
}

// A tap that is not scheduled for longer than a piece of sound lasts neither loses the sound that waited
// for it nor puts silence in its place: every later sound would be that much out of step with the
// pictures, which the mix lines up with the tap's end.
TEST_F(SoundTaps, ATapHeldStillKeepsTheSoundThatWaitedForIt) {
  const fs::path tone = dir / "tone.pcm";
  test_support::write_tone(tone, 3, 0, 3);
  pid_t player = -1;
  auto ended = tap_for(std::nullopt, 6000ms, 200ms, [&] {
    player = PulseServer::play(tone);
    std::this_thread::sleep_for(2000ms);
    for (const auto still : {80ms, 200ms, 400ms}) {
      hold_this_process_still(still);
      std::this_thread::sleep_for(300ms);
    }
  });
  int status = 0;
  ::waitpid(player, &status, 0);
  ASSERT_TRUE(ended) << ended.error();
  const Heard got = heard(test_support::read_left(file));
  ASSERT_GE(got.from, 0) << "the tone never reached the tap";
  EXPECT_FALSE(got.broken) << "silence in the middle of the tone, from " << got.from << " s to " << got.to << " s";
  EXPECT_NEAR(got.to - got.from, 3.0, 0.03);
}

// Sound after a source went quiet (its output suspended: the monitor sends nothing at all) comes where
// it was played, not straight after the sound before.
TEST_F(SoundTaps, SoundAfterAQuietSourceKeepsItsDistance) {
  const fs::path tone = dir / "tone.pcm";
  test_support::write_tone(tone, 0.4, 0, 0.4);
  auto ended = tap_for(std::nullopt, 5000ms, 200ms, [&] {
    for (int twice = 0; twice < 2; ++twice) {
      int status = 0;
      ::waitpid(PulseServer::play(tone), &status, 0);
      if (twice > 0) break;
      PulseServer::pactl({"suspend-sink", "lvsink", "1"});
      std::this_thread::sleep_for(1200ms);
      PulseServer::pactl({"suspend-sink", "lvsink", "0"});
    }
  });
  ASSERT_TRUE(ended) << ended.error();
  const auto left = test_support::read_left(file);
  std::vector<double> onsets;
  bool loud = false;
  for (double at = 0; at + 0.01 <= double(left.size()) / tap_rate; at += 0.01) {
    const bool now = test_support::loudness(left, at, at + 0.01) > 0.1;
    if (now && !loud) onsets.push_back(at);
    loud = now;
  }
  ASSERT_EQ(onsets.size(), 2u);
  EXPECT_GT(onsets[1] - onsets[0], 0.4 + 1.0);
}

// A recorder's pictures may end before the tap is told to (a loaded recorder grabbing on after the
// interrupt is told apart later) or after it: the file ends where they do, cut or padded.
TEST_F(SoundTaps, ATapEndsAtTheMomentItIsGiven) {
  const fs::path tone = dir / "tone.pcm";
  test_support::write_tone(tone, 6, 0, 6);
  const pid_t player = PulseServer::play(tone);
  std::this_thread::sleep_for(1500ms);  // till the tone reaches the monitor
  for (const auto moved : {-600ms, 400ms}) {
    SCOPED_TRACE(moved.count());
    const auto before = std::chrono::steady_clock::now();
    auto tap = Tap::start(file);
    ASSERT_TRUE(tap) << tap.error();
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1200ms);
    const auto until = std::chrono::steady_clock::now() + moved;
    const auto ended = tap->end(true, until);
    ASSERT_TRUE(ended) << ended.error();
    // The tap's clock starts while it connects, between the two moments.
    const double length = tap_length(file).count();
    EXPECT_LE(length, std::chrono::duration<double>(until - before).count() + 0.002);
    EXPECT_GE(length, std::chrono::duration<double>(until - started).count() - 0.002);
  }
  ::kill(player, SIGTERM);
  int status = 0;
  ::waitpid(player, &status, 0);
}

TEST_F(SoundTaps, AnIdleMonitorIsPaddedWithSilenceAndSaysNoSoundArrived) {
  const auto started = std::chrono::steady_clock::now();
  auto ended = tap_for(std::nullopt, 1500ms);
  const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error(), "no sound arrived");
  EXPECT_NEAR(tap_length(file).count(), ran, 0.1);
}

TEST_F(SoundTaps, AMicrophoneUnpluggedDuringTheTapLeavesSilenceToTheEnd) {
  const fs::path tone = dir / "tone.pcm";
  test_support::write_tone(tone, 5, 0, 5);
  const pid_t player = PulseServer::play(tone, "lvmicsink");
  std::this_thread::sleep_for(1500ms);
  const auto started = std::chrono::steady_clock::now();
  auto ended = tap_for("lvmic", 3000ms, 1500ms, [] { PulseServer::pactl({"unload-module", "module-remap-source"}); });
  const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  int status = 0;
  ::waitpid(player, &status, 0);
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_NEAR(tap_length(file).count(), ran, 0.1);
  const auto left = test_support::read_left(file);
  EXPECT_GT(test_support::loudness(left, 0.1, 0.7), 0.1) << "the microphone before it went";
  EXPECT_LT(test_support::loudness(left, 2.0, 2.9), 0.001) << "silence after";
}

TEST_F(SoundTaps, ADiscardedTapLeavesNoFileAndAnUnknownSourceIsRefused) {
  auto tap = Tap::start(file, "lvmic");
  ASSERT_TRUE(tap) << tap.error();
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(tap->end(false));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(tap->end(true)) << "a second end has nothing left to do";
  auto unknown = Tap::start(file, "no-such-source");
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().find("no-such-source"), std::string::npos) << unknown.error();
}

TEST(SoundWithoutServer, SaysThereIsNoPulseAudioServer) {
  lv_test::ScratchDir dir;
  const char* previous = std::getenv("PULSE_SERVER");
  const std::string kept = previous ? previous : "";
  ::setenv("PULSE_SERVER", ("unix:" + (dir / "nobody-listens").string()).c_str(), 1);
  const auto inputs = audio_inputs();
  const auto tap = Tap::start(dir / "tap.pcm");
  if (previous) ::setenv("PULSE_SERVER", kept.c_str(), 1);
  else ::unsetenv("PULSE_SERVER");
  ASSERT_FALSE(inputs);
  EXPECT_TRUE(inputs.error().starts_with("no PulseAudio server: ")) << inputs.error();
  ASSERT_FALSE(tap);
  EXPECT_TRUE(tap.error().starts_with("no PulseAudio server: ")) << tap.error();
  EXPECT_FALSE(fs::exists(dir / "tap.pcm"));
}

}  // namespace
}  // namespace lv_record
