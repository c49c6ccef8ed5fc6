// The frame pump against stand-ins for ffmpeg that hang, flood their error output or stop at once:
// each ends with a clear error, in bounded time, with no child left.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>

#include "lv_media/ffmpeg_backend.hpp"
#include "lv_test/scratch_dir.hpp"
#include "media_test_support.hpp"

namespace lv_media {
namespace {

using namespace lv_media_test;

// The stall limit reappears as "5 s" in the messages expected below. The larger short_run keeps
// the two apart.
constexpr FfmpegTimeouts kShort{.short_run = std::chrono::seconds(20), .stall = std::chrono::seconds(5)};

class PumpAgainstStandIns : public ::testing::Test {
 protected:
  void SetUp() override {
    make_clip(at("in.mp4"), {.seconds = 1, .fps = 10});
    std::filesystem::create_directory(at("bin"));
  }
  // A stand-in that hands every run to the real ffmpeg except the one whose words match `pattern`.
  void stand_in(const std::string& pattern, const std::string& instead) {
    // The pattern is matched against all words joined by spaces. The replacement has to end the
    // shell with exec or exit, otherwise the script would go on to the real ffmpeg. That program's
    // full path is written into the script, so it cannot find itself through PATH.
    write_fake_ffmpeg(at("bin"), "case \"$*\" in " + pattern + ") " + instead + " ;; esac\nexec " +
                                     real_ffmpeg().string() + " \"$@\"");
  }
  std::expected<void, EngineError> rewrite() {
    // The override lasts only for this call. The two callbacks leave the run alone: frames go back
    // as they came, and the other one returns true each time.
    PathOverride path(at("bin").string());
    return rewrite_ffmpeg(
        at("in.mp4"), at("out.mp4"), at(".out.mp4.lv-tmp.mp4"), [](std::uint64_t, Raster f) { return f; },
        [](float) { return true; }, kShort);
  }
  std::filesystem::path at(const std::string& name) const { return scratch_.path() / name; }
  lv_test::ScratchDir scratch_;
};

TEST_F(PumpAgainstStandIns, ADecoderThatHangsIsStopped) {
  // Decoder and encoder both mention rawvideo, but only the decoder writes to pipe:1. The encoder
  // is picked out by pipe:0 in the tests below.
  stand_in("*rawvideo*pipe:1*", "exec /bin/sleep 60");
  const auto started = std::chrono::steady_clock::now();
  const auto result = rewrite();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "decode failed: ffmpeg: no frame for 5 s, stopped");
  // Leaves room above the 5 s stall limit but stays under both the 20 s of short_run and the 60 s
  // sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  EXPECT_TRUE(child_processes().empty());
}

TEST_F(PumpAgainstStandIns, AnEncoderThatFloodsItsErrorOutputAndStopsIsReportedByItsLastLine) {
  // Four million bytes are far more than a pipe holds, so unless the error output is read while
  // the run goes on, the script blocks in head and never reaches its exit. The line break before
  // the message separates it from the zeros, so that it forms a last line of its own.
  stand_in("*pipe:0*", "/usr/bin/head -c 4000000 /dev/zero >&2; printf '\\nEncoder gave up\\n' >&2; exit 1");
  const auto result = rewrite();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "encode failed: ffmpeg: Encoder gave up");
  EXPECT_TRUE(child_processes().empty());
}

TEST_F(PumpAgainstStandIns, AnEncoderThatTakesNoFrameIsStopped) {
  stand_in("*pipe:0*", "exec /bin/sleep 60");
  const auto result = rewrite();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "encode failed: ffmpeg: took no frame for 5 s, stopped");
  EXPECT_TRUE(child_processes().empty());
}

TEST_F(PumpAgainstStandIns, AProgramThatExitsAtOnceGivesTheFirstFailureItCauses) {
  write_fake_ffmpeg(at("bin"), "exit 1");
  const auto result = rewrite();
  ASSERT_FALSE(result);
  // Both programs fail here, and the decoder's error is the one that must be returned. The word
  // "failed" is what last_line gives for output without text.
  EXPECT_EQ(result.error().text(), "decode failed: ffmpeg: failed");
  EXPECT_TRUE(child_processes().empty());
}

TEST_F(PumpAgainstStandIns, ADecoderThatSendsNoWholeFrameMeansTheVideoHasNone) {
  // Fifteen bytes are not even four RGBA pixels. The exit status is 0, so the error has to come
  // from the missing frame and not from the program.
  stand_in("*rawvideo*pipe:1*", "printf 'part of a frame'; exit 0");
  const auto result = rewrite();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "decode failed: the video has no frames");
  EXPECT_TRUE(child_processes().empty());
}

TEST_F(PumpAgainstStandIns, APosterRunThatHangsIsStopped) {
  stand_in("*image2pipe*", "exec /bin/sleep 60");
  PathOverride path(at("bin").string());
  // Only short_run is set, and the message repeats its half second: a poster run is bounded by
  // that limit.
  const auto poster = poster_ffmpeg(at("in.mp4"), {.short_run = std::chrono::milliseconds(500)});
  ASSERT_FALSE(poster);
  EXPECT_EQ(poster.error().text(), "decode failed: ffmpeg: no progress for 0.5 s, stopped");
  EXPECT_TRUE(child_processes().empty());
}

TEST_F(PumpAgainstStandIns, ARunWhoseChildLeftAHelperHoldingItsOutputIsWaitedForWithoutSpinning) {
  // The background sleep inherits the script's output pipes and keeps them open after the script
  // has exited. The end of the output therefore never arrives, and the wait runs until the 1 s
  // limit.
  write_fake_ffmpeg(at("bin"), "/bin/sleep 60 & echo $! > " + at("helper.pid").string() + "; exit 1");
  PathOverride path(at("bin").string());
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  const auto poster = poster_ffmpeg(at("in.mp4"), {.short_run = std::chrono::seconds(1)});
  ::getrusage(RUSAGE_SELF, &after);
  // The helper is not a child of this process, so the test ends it by the number it wrote down.
  // This comes before the assertions, so that a failed one does not leave it running.
  const std::int64_t helper = std::stoll(lv_media_test::read_text(at("helper.pid")));
  ::kill(pid_t(helper), SIGKILL);
  ASSERT_FALSE(poster);
  EXPECT_EQ(poster.error().text(), "decode failed: ffmpeg: no progress for 1 s, stopped");
  const auto cpu = [](const rusage& u) { return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                                                double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6; };
  // User and system time of this process together. A loop that polled without sleeping would use
  // close to a full second of it during the wait.
  EXPECT_LT(cpu(after) - cpu(before), 0.3);
}

}  // namespace
}  // namespace lv_media
