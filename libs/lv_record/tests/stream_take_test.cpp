// Real takes by the in-process recorder on an X server of their own: the pointer drawn into the frames
// where it is, normal and big, the studio's blur boxes blurred in every frame, and a screen that changes
// size or a display that closes in the middle of a take.
//   StreamTake.*: on Xvfb (640x480).  StreamLost.*: on Xvfb too, whose screen the first one shrinks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "lv_media/ffmpeg_locator.hpp"
#include "lv_record/frame_rules.hpp"
#include "lv_record/recording.hpp"
#include "lv_record/x11_cursor.hpp"
#include "lv_test/scratch_dir.hpp"
#include "lv_x11/screen_layout.hpp"
#include "movie_reading.hpp"
#include "running_child.hpp"

// After the headers above: Xlib's macros (Status, None) would clash with their names.
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>

namespace lv_record {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ffmpeg_cut;
using test_support::ffmpeg_join;
using test_support::Frames;
using test_support::probe;
using test_support::RunningChild;

// The pointer as a red square of 16 pixels whose hot spot is its top-left corner, put at (x, y).
void red_pointer_at(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XcursorImage* image = XcursorImageCreate(16, 16);
  for (int i = 0; i < 16 * 16; ++i) image->pixels[i] = 0xffff0000u;
  const Cursor cursor = XcursorImageLoadCursor(display, image);
  XcursorImageDestroy(image);
  XDefineCursor(display, DefaultRootWindow(display), cursor);
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  // Kept when this connection closes, for the rest of the test's server.
  XSetCloseDownMode(display, RetainPermanent);
  XCloseDisplay(display);
}

Screen this_screen() {
  const char* display = std::getenv("DISPLAY");
  return {lv_media::find_ffmpeg(), display ? display : "", lv_x11::screen_layout().displays, true};
}

bool red(const Frames& frames, std::size_t frame, int x, int y) {
  const std::uint8_t* p = frames.at(frame, x, y);
  return p[0] > 150 && p[1] < 90 && p[2] < 90;
}

TEST(StreamTake, ThePointerIsDrawnWhereItIsNormalThenBigWithoutANewSegment) {
  lv_test::ScratchDir dir;
  RunningChild pattern({LV_TEST_PATTERN, "0", "400", "640"});
  ASSERT_EQ(pattern.line(), "ready");
  red_pointer_at(300, 200);
  auto recording = Recording::start({0, 0, 640, 480}, true, this_screen());
  ASSERT_TRUE(recording);
  ASSERT_TRUE(recording->resume());
  EXPECT_TRUE(recording->draws_pointer()) << "the desktop's pointer is to be left alone";
  std::this_thread::sleep_for(1000ms);
  recording->set_big_pointer(true);
  std::this_thread::sleep_for(1000ms);
  const fs::path movie = dir / "take.mov";
  ASSERT_TRUE(std::move(*recording).finish(movie, ffmpeg_join(), ffmpeg_cut()));

  const Frames frames = test_support::frames_of(movie, probe(movie), 30);
  ASSERT_GE(frames.count(), 50u);
  // A 16-pixel square at (300, 200), then as large as the desktop's big pointer; the checkerboard around
  // it.
  const auto cursor = x11_cursor_size();
  ASSERT_TRUE(cursor);
  const int big = int(std::lround(16 * big_pointer_scale(cursor->standard(), cursor->current())));
  ASSERT_GE(big, 32);
  for (std::size_t f : {std::size_t(5), std::size_t(20)}) {
    EXPECT_TRUE(red(frames, f, 308, 208)) << f;
    EXPECT_FALSE(red(frames, f, 320, 220)) << f;
  }
  for (std::size_t f : {frames.count() - 20, frames.count() - 2}) {
    EXPECT_TRUE(red(frames, f, 308, 208)) << f;
    EXPECT_TRUE(red(frames, f, 300 + big - 4, 200 + big - 4)) << f;
    EXPECT_FALSE(red(frames, f, 300 + big + 4, 200 + big + 4)) << f;
  }
  EXPECT_FALSE(red(frames, 5, 296, 196)) << "nothing before the hot spot";
}

double variance(const Frames& frames, std::size_t frame, int x0, int y0, int w, int h) {
  double sum = 0, squares = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const std::uint8_t* p = frames.at(frame, x, y);
      const double v = (p[0] + p[1] + p[2]) / 3.0;
      sum += v;
      squares += v * v;
    }
  const double n = double(w) * h;
  return squares / n - (sum / n) * (sum / n);
}

TEST(StreamTake, TheStudiosBlurBoxesAreBlurredInEveryFrameOfARegion) {
  lv_test::ScratchDir dir;
  const Rect region{100, 70, 320, 240};
  RunningChild pattern({LV_TEST_PATTERN, "100", "270", "320"});
  ASSERT_EQ(pattern.line(), "ready");
  auto recording = Recording::start(region, false, this_screen());
  ASSERT_TRUE(recording);
  // (40, 40) of the region, 160 by 120.
  const Rect boxes[] = {{140, 110, 160, 120}};
  recording->set_blur(boxes);
  ASSERT_TRUE(recording->resume());
  std::this_thread::sleep_for(1500ms);
  const fs::path movie = dir / "take.mov";
  ASSERT_TRUE(std::move(*recording).finish(movie, ffmpeg_join(), ffmpeg_cut()));

  const auto facts = probe(movie);
  EXPECT_EQ(facts.width, 320);
  EXPECT_EQ(facts.height, 240);
  const Frames frames = test_support::frames_of(movie, facts, 30);
  ASSERT_GE(frames.count(), 30u);
  for (std::size_t f = 0; f < frames.count(); ++f) {
    const double inside = variance(frames, f, 44, 44, 152, 112), outside = variance(frames, f, 210, 20, 100, 120);
    ASSERT_GT(outside, 5000) << "frame " << f << ": the checkerboard is sharp outside";
    ASSERT_LT(inside, outside / 4) << "frame " << f << ": the box is blurred";
  }
}

TEST(StreamLost, AScreenThatChangesSizeEndsTheTakeWithWhatWasRecorded) {
  lv_test::ScratchDir dir;
  RunningChild pattern({LV_TEST_PATTERN, "0", "100", "320"});
  ASSERT_EQ(pattern.line(), "ready");
  auto recording = Recording::start({0, 0, 640, 480}, true, this_screen());
  ASSERT_TRUE(recording);
  ASSERT_TRUE(recording->resume());
  std::this_thread::sleep_for(1200ms);
  RunningChild shrink({"xrandr", "--fb", "600x400"});
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!recording->has_exited() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
  // The ffmpeg program, which takes over, cannot grab a screen larger than the one left either.
  ASSERT_TRUE(recording->has_exited());
  const fs::path movie = dir / "take.mov";
  ASSERT_TRUE(std::move(*recording).finish(movie, ffmpeg_join(), ffmpeg_cut()));
  const auto facts = probe(movie);
  EXPECT_EQ(facts.width, 640) << "no frame of another size";
  EXPECT_EQ(facts.height, 480);
  EXPECT_GT(facts.duration, 1.0);
  EXPECT_LT(facts.duration, 3.0);
}

TEST(StreamLost, ADisplayThatClosesEndsTheTakeWithWhatWasRecordedAndThisProcessGoesOn) {
  lv_test::ScratchDir dir;
  auto server = std::make_unique<RunningChild>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "320x240x24", "-nolisten", "tcp"});
  const std::string number = server->line();
  ASSERT_FALSE(number.empty());
  const std::string display = ":" + number;
  auto recording = Recording::start({0, 0, 320, 240}, true, {lv_media::find_ffmpeg(), display, {{0, 0, 320, 240, true}}, true});
  ASSERT_TRUE(recording);
  ASSERT_TRUE(recording->resume());
  EXPECT_TRUE(recording->draws_pointer());
  std::this_thread::sleep_for(1000ms);
  server.reset();
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!recording->has_exited() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(recording->has_exited());
  EXPECT_FALSE(recording->draws_pointer()) << "the ffmpeg program had taken over";
  const fs::path movie = dir / "take.mov";
  ASSERT_TRUE(std::move(*recording).finish(movie, ffmpeg_join(), ffmpeg_cut()));
  const auto facts = probe(movie);
  EXPECT_EQ(facts.width, 320);
  EXPECT_GT(facts.duration, 0.5);
}

}  // namespace
}  // namespace lv_record
