// The frames between the screen's reader and the encoder: every queued frame reaches the movie as it was
// filled, at its time, however far the reader runs ahead; and a movie that cannot be written stops the
// reader with the reason instead of leaving it waiting for a frame.

#include "encode_queue.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "file_size_limit.hpp"
#include "lv_test/scratch_dir.hpp"
#include "movie_reading.hpp"

namespace lv_record {
namespace {

namespace fs = std::filesystem;
constexpr FrameSize kSize{64, 48};
constexpr auto kTick = std::chrono::nanoseconds(1'000'000'000 / 30);

void fill(AVFrame& frame, int grey) {
  for (int y = 0; y < frame.height; ++y)
    std::memset(frame.data[0] + std::ptrdiff_t(y) * frame.linesize[0], grey, std::size_t(frame.width));
  for (int plane = 1; plane <= 2; ++plane)
    for (int y = 0; y < frame.height / 2; ++y)
      std::memset(frame.data[plane] + std::ptrdiff_t(y) * frame.linesize[plane], 128,
                  std::size_t(frame.width / 2));
}

// A grey of limited range for each frame, each apart from the one before.
int grey(int frame) { return 16 + frame * 7 % 219; }

TEST(EncodeQueue, EveryQueuedFrameIsEncodedAsItWasFilledAtItsTime) {
  struct Case {
    FrameSize size;
    int count;
  };
  // Small frames many times round; screen-sized ones, whose memory the encoder is still making ready
  // while the reader fills the first of them.
  for (const Case c : {Case{kSize, 2 * EncodeQueue::frames_for(kSize)}, Case{{1280, 720}, 8}}) {
    SCOPED_TRACE(c.size.w);
    lv_test::ScratchDir dir;
    const fs::path movie = dir / "queued.mov";
    auto encoder = FrameEncoder::open(movie, c.size);
    ASSERT_TRUE(encoder) << encoder.error();
    auto queue = EncodeQueue::start(std::move(*encoder), c.size);
    ASSERT_TRUE(queue) << queue.error();
    // Pushed as fast as the frames come back, so the reader keeps every frame of the round busy.
    for (int i = 0; i < c.count; ++i) {
      auto frame = (*queue)->free_frame();
      ASSERT_TRUE(frame) << frame.error();
      fill(**frame, grey(i));
      (*queue)->push(*frame, i * kTick);
    }
    ASSERT_TRUE((*queue)->close(c.count * kTick));
    const auto facts = test_support::probe(movie);
    EXPECT_NEAR(facts.duration, c.count / 30.0, 0.002);
    const test_support::Frames frames = test_support::frames_of(movie, facts, 30);
    ASSERT_EQ(frames.count(), std::size_t(c.count));
    for (int i = 0; i < c.count; ++i) {
      // Limited range grey back to full range, within what CRF 18 changes.
      const double expected = (grey(i) - 16) * 255.0 / 219.0;
      for (const auto& [x, y] :
           {std::pair{2, 2}, std::pair{c.size.w / 2, c.size.h / 2}, std::pair{c.size.w - 3, c.size.h - 3}})
        EXPECT_NEAR(frames.at(std::size_t(i), x, y)[1], expected, 4)
            << "frame " << i << " at " << x << "," << y;
    }
  }
}

TEST(EncodeQueue, FramesGoRoundAsMany64MegabytesHoldBetweenFourAndThirty) {
  struct Case {
    FrameSize size;
    int frames;
  };
  for (const Case c : {Case{{1920, 1080}, 21}, Case{{3840, 2160}, 5}, Case{{7680, 4320}, 4},
                       Case{{320, 240}, 30}, Case{{2, 2}, 30}}) {
    EXPECT_EQ(EncodeQueue::frames_for(c.size), c.frames) << c.size.w << "x" << c.size.h;
  }
}

TEST(EncodeQueue, AMovieThatCannotBeWrittenStopsTheReaderWithTheReason) {
  lv_test::ScratchDir dir;
  const test_support::FileSizeLimit limit(256 * 1024);
  auto encoder = FrameEncoder::open(dir / "full.mov", {320, 240});
  ASSERT_TRUE(encoder) << encoder.error();
  auto queue = EncodeQueue::start(std::move(*encoder), {320, 240});
  ASSERT_TRUE(queue) << queue.error();
  std::mt19937 noise(7);
  std::optional<std::string> refused;
  for (int i = 0; i < 300 && !refused; ++i) {
    auto frame = (*queue)->free_frame();
    if (!frame) {
      refused = frame.error();
      break;
    }
    // Noise compresses badly, so the file reaches its limit within a few frames.
    for (int plane = 0; plane < 3; ++plane)
      for (int y = 0; y < (plane ? 120 : 240); ++y)
        for (int x = 0; x < (plane ? 160 : 320); ++x)
          (*frame)->data[plane][y * (*frame)->linesize[plane] + x] = std::uint8_t(noise());
    (*queue)->push(*frame, i * kTick);
  }
  ASSERT_TRUE(refused) << "the reader was never told";
  EXPECT_EQ(*refused, "video file: File too large");
  EXPECT_FALSE((*queue)->close(300 * kTick));
}

}  // namespace
}  // namespace lv_record
