// The in-process recorder's stream over a picture source of the test's own: the movie's timeline,
// frames only for changes, the ends of a stream, a lost screen, and the pointer and blur boxes drawn
// into the frames. The movies are read back by ffprobe and ffmpeg.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

#include "lv_record/screen_stream.hpp"
#include "file_size_limit.hpp"
#include "lv_test/scratch_dir.hpp"
#include "movie_reading.hpp"

namespace lv_record {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::Frames;
using test_support::probe;

// A checkerboard of single pixels, so that any blur shows; a red pointer of 8 by 8 pixels whose hot spot
// is its top-left corner.
class Board final : public PictureSource {
 public:
  struct Behaviour {
    bool keeps_changing = true;
    int grabs_before_loss = -1;  // the grab after this many fails, when not negative
    // A still board that changes once, at its tenth look, and says it was drawn at the moment this
    // gives for the moment of that look (none: it cannot tell).
    std::function<std::optional<Instant>(Instant)> changes_once = {};
    // When it changes once: rows 100 to 109 turn red and rows 200 to 209 blue, and it reports these
    // rows as changed (none: all of them).
    std::optional<Rows> reports = std::nullopt;
    // Each grab reads new noise, which the encoder cannot make much smaller.
    bool noisy = false;
  };
  Board(PixelBox area, Behaviour behaviour) : area_(area), behaviour_(behaviour) {
    pixels_.resize(std::size_t(area.w) * std::size_t(area.h) * 4);
    for (int y = 0; y < area.h; ++y)
      for (int x = 0; x < area.w; ++x)
        for (int c = 0; c < 3; ++c) pixels_[(std::size_t(y) * std::size_t(area.w) + std::size_t(x)) * 4 + std::size_t(c)] = (x + y) % 2 ? 255 : 0;
  }
  PixelBox area() const override { return area_; }
  bool changed() override {
    if (behaviour_.changes_once && ++looks_ == 10) {
      drawn_ = behaviour_.changes_once(std::chrono::steady_clock::now());
      if (drawn_) told_ = drawn_->time_since_epoch().count();
      if (behaviour_.reports) {
        paint(100, {0, 0, 255});
        paint(200, {255, 0, 0});
        rows_ = *behaviour_.reports;
      }
      return true;
    }
    return behaviour_.keeps_changing;
  }
  std::optional<Instant> drawn_at() const override { return drawn_; }
  Rows changed_rows() const override { return rows_.value_or(Rows{0, area_.h}); }
  // What the board said when it changed; to be read while its stream runs.
  std::optional<Instant> told() const {
    const auto at = told_.load();
    return at ? std::optional<Instant>(Instant(Instant::duration(at))) : std::nullopt;
  }
  std::expected<std::span<const std::uint8_t>, std::string> grab() override {
    if (behaviour_.grabs_before_loss >= 0 && grabs >= behaviour_.grabs_before_loss)
      return std::unexpected(std::string("the screen changed size"));
    ++grabs;
    if (behaviour_.noisy) std::generate(pixels_.begin(), pixels_.end(), std::ref(noise_));
    return pixels_;
  }
  std::optional<PointerPicture> pointer(unsigned long known) override {
    PointerPicture at{area_.x + 200, area_.y + 100, 7, 8, 8, 0, 0, {}};
    if (known != at.serial) at.pixels.assign(64, 0xffff0000u);
    return at;
  }
  std::atomic<int> grabs{0};
  std::atomic<Instant::rep> told_{0};

 private:
  PixelBox area_;
  Behaviour behaviour_;
  int looks_ = 0;
  std::optional<Instant> drawn_;
  std::optional<Rows> rows_;

  // Ten rows from `top` in one colour (B, G, R).
  void paint(int top, std::array<std::uint8_t, 3> colour) {
    for (int y = top; y < top + 10; ++y)
      for (int x = 0; x < area_.w; ++x)
        std::copy(colour.begin(), colour.end(), pixels_.begin() + (std::ptrdiff_t(y) * area_.w + x) * 4);
  }
  std::vector<std::uint8_t> pixels_;
  std::independent_bits_engine<std::mt19937, 8, std::uint32_t> noise_;
};

constexpr PixelBox kArea{50, 30, 320, 240};

struct Started {
  Board* board;
  ScreenStream stream;
};

Started start(const fs::path& movie, Board::Behaviour behaviour, StreamSettings settings = {Pointer::hidden, 3, {}}) {
  auto board = std::make_unique<Board>(kArea, behaviour);
  Board* seen = board.get();
  auto stream = ScreenStream::start(std::move(board), movie, std::move(settings));
  if (!stream) throw std::runtime_error(stream.error());
  return {seen, std::move(*stream)};
}

Instant first_frame_of(const ScreenStream& stream) {
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!stream.first_frame() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  if (!stream.first_frame()) throw std::runtime_error("no first frame");
  return *stream.first_frame();
}

TEST(ScreenStream, AStillScreenIsReadOnceAndItsMovieLastsUntilTheEnd) {
  lv_test::ScratchDir dir;
  const fs::path movie = dir / "still.mov";
  auto [board, stream] = start(movie, {.keeps_changing = false});
  const Instant first = first_frame_of(stream);
  std::this_thread::sleep_for(400ms);
  // Read before the end, which lets go of the board.
  EXPECT_EQ(board->grabs.load(), 1) << "an unchanged screen was read again";
  ASSERT_TRUE(stream.end(true, first + 700ms));
  EXPECT_EQ(test_support::stored_frames(movie), 1);
  const auto facts = probe(movie);
  EXPECT_NEAR(facts.duration, 0.7, 0.012);
  EXPECT_EQ(facts.width, 320);
  EXPECT_EQ(facts.height, 240);
}

TEST(ScreenStream, AChangingScreenMakesThirtyFramesASecondOnTheirTicks) {
  lv_test::ScratchDir dir;
  const fs::path movie = dir / "moving.mov";
  auto [board, stream] = start(movie, {});
  const Instant first = first_frame_of(stream);
  std::this_thread::sleep_for(1000ms);
  ASSERT_TRUE(stream.end(true, first + 1000ms));
  const auto facts = probe(movie);
  EXPECT_EQ(facts.rate, "30/1");
  EXPECT_NEAR(facts.duration, 1.0, 0.012);
  // A loaded machine may skip a few ticks; it never adds one.
  EXPECT_GE(test_support::stored_frames(movie), 20);
  EXPECT_LE(test_support::stored_frames(movie), 31);
  const std::string stamps = test_support::program_output(
      "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time", "-of", "csv=p=0", movie.string()});
  // Every frame sits on a tick of 1/30 s from the first.
  for (std::size_t at = 0, end; at < stamps.size(); at = end + 1) {
    end = std::min(stamps.find('\n', at), stamps.size());
    const double t = std::atof(stamps.substr(at, end - at).c_str());
    EXPECT_NEAR(t * 30, std::round(t * 30), 0.01) << t;
  }
}

std::vector<double> frame_times(const fs::path& movie) {
  const std::string stamps = test_support::program_output(
      "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time", "-of", "default=nw=1:nk=1",
                  movie.string()});
  std::vector<double> times;
  for (std::size_t at = 0, end; at < stamps.size(); at = end + 1) {
    end = std::min(stamps.find('\n', at), stamps.size());
    if (end > at) times.push_back(std::atof(stamps.substr(at, end - at).c_str()));
  }
  return times;
}

TEST(ScreenStream, AChangeAfterAStillMomentGoesOnTheTickNearestToItsDrawing) {
  static constexpr auto kTick = std::chrono::nanoseconds(1'000'000'000 / 30);
  // The stream's ticks count from its first frame, and the look that finds the change comes on one.
  auto origin = std::make_shared<std::atomic<Instant::rep>>(0);
  const auto tick_of_look = [origin](Instant look) {
    const Instant first{Instant::duration(origin->load())};
    return first + (look - first) / kTick * kTick;
  };
  struct Case {
    const char* what;
    bool moving;
    std::function<std::optional<Instant>(Instant)> drawn;
    // Where the frame goes, measured from the drawing, when that is what the case shows.
    std::optional<std::chrono::milliseconds> frame_from_drawing;
  };
  const Case cases[] = {
      {"drawn just after the tick before", false, [=](Instant look) -> std::optional<Instant> { return tick_of_look(look) - kTick + 3ms; }, -3ms},
      {"drawn just before its own tick", false, [=](Instant look) -> std::optional<Instant> { return tick_of_look(look) - 3ms; }, 3ms},
      {"a screen that keeps changing", true, [=](Instant look) -> std::optional<Instant> { return tick_of_look(look) - kTick + 3ms; }, {}},
      {"a source that cannot tell", false, [](Instant) { return std::nullopt; }, {}},
      {"a moment before the frame before", false, [](Instant look) { return look - 5s; }, {}},
      {"a moment still to come", false, [](Instant look) { return look + 50ms; }, {}},
  };
  lv_test::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path movie = dir / "onset.mov";
    auto [board, stream] = start(movie, {.keeps_changing = c.moving, .changes_once = c.drawn});
    const Instant first = first_frame_of(stream);
    origin->store(first.time_since_epoch().count());
    std::this_thread::sleep_until(first + 600ms);
    const std::optional<Instant> told = board->told();  // before the end lets go of the board
    ASSERT_TRUE(stream.end(true, first + 600ms));
    const std::vector<double> times = frame_times(movie);
    ASSERT_EQ(times.size() == 2, !c.moving);
    // Every frame stays on a tick, or the movie is read at another rate.
    for (double t : times) EXPECT_NEAR(t * 30, std::round(t * 30), 0.01) << t << " is off its tick";
    if (c.frame_from_drawing) {
      ASSERT_TRUE(told);
      const double drawn_s = std::chrono::duration<double>(*told - first).count();
      EXPECT_NEAR(times[1], drawn_s + std::chrono::duration<double>(*c.frame_from_drawing).count(), 0.0005);
    }
  }
}

TEST(ScreenStream, TheEndsOfAStream) {
  lv_test::ScratchDir dir;
  {
    // The screen went before its first picture: nothing to keep, and no file.
    const fs::path movie = dir / "none.mov";
    auto [board, stream] = start(movie, {.grabs_before_loss = 0});
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!stream.lost() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    const auto ended = stream.end(true);
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error(), "no picture arrived");
    EXPECT_FALSE(fs::exists(movie));
    EXPECT_TRUE(stream.end(true)) << "a second end does nothing";
  }
  {
    const fs::path movie = dir / "dropped.mov";
    auto [board, stream] = start(movie, {});
    first_frame_of(stream);
    EXPECT_TRUE(stream.end(false));
    EXPECT_FALSE(fs::exists(movie));
  }
  {
    const fs::path movie = dir / "twice.mov";
    auto [board, stream] = start(movie, {});
    const Instant first = first_frame_of(stream);
    ASSERT_TRUE(stream.end(true, first + 300ms));
    EXPECT_TRUE(stream.end(false)) << "a second end does nothing";
    EXPECT_NEAR(probe(movie).duration, 0.3, 0.012) << "and leaves the movie as it was";
  }
}

TEST(ScreenStream, AStreamThatLosesTheScreenStopsAndKeepsItsFramesUpToThen) {
  lv_test::ScratchDir dir;
  const fs::path movie = dir / "lost.mov";
  auto [board, stream] = start(movie, {.grabs_before_loss = 10});
  const Instant first = first_frame_of(stream);
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!stream.lost() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(stream.lost(), "the screen changed size");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(stream.end(true, first + 5s));
  EXPECT_EQ(test_support::stored_frames(movie), 10);
  // It ends where the screen was lost, not when it was ended.
  EXPECT_LT(probe(movie).duration, 2.0);
  EXPECT_GE(probe(movie).duration, 10.0 / 30 - 0.001);
}

TEST(ScreenStream, AMovieThatCannotBeWrittenStopsTheStreamWithTheReasonAndLeavesNoFile) {
  lv_test::ScratchDir dir;
  const fs::path movie = dir / "full.mov";
  const test_support::FileSizeLimit limit(256 * 1024);
  auto [board, stream] = start(movie, {.noisy = true});
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!stream.lost() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(stream.lost(), "video file: File too large");
  const int grabs = board->grabs.load();
  std::this_thread::sleep_for(200ms);
  EXPECT_LE(board->grabs.load(), grabs + 1) << "the screen is read no more after the look under way";
  const auto ended = stream.end(true);
  ASSERT_FALSE(ended);
  EXPECT_TRUE(ended.error().starts_with("video file: ")) << ended.error();
  EXPECT_FALSE(fs::exists(movie));
}

double luma(const std::uint8_t* p) { return (p[0] + p[1] + p[2]) / 3.0; }

// The variance of the brightness over a box of one frame.
double variance(const Frames& frames, std::size_t frame, const PixelBox& box) {
  double sum = 0, squares = 0;
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) {
      const double v = luma(frames.at(frame, x, y));
      sum += v;
      squares += v * v;
    }
  const double n = double(box.w) * box.h;
  return squares / n - (sum / n) * (sum / n);
}

bool red(const Frames& frames, std::size_t frame, int x, int y) {
  const std::uint8_t* p = frames.at(frame, x, y);
  return p[0] > 150 && p[1] < 90 && p[2] < 90;
}

TEST(ScreenStream, ThePointerAndTheBlurBoxesAreDrawnIntoTheFramesAndChangeWithoutANewMovie) {
  lv_test::ScratchDir dir;
  const fs::path movie = dir / "drawn.mov";
  const PixelBox blurred{40, 40, 100, 80};
  auto [board, stream] = start(movie, {.keeps_changing = false}, {Pointer::normal, 3, {blurred}});
  const Instant first = first_frame_of(stream);
  std::this_thread::sleep_until(first + 400ms);
  stream.change({Pointer::big, 3, {blurred}});
  std::this_thread::sleep_until(first + 800ms);
  stream.change({Pointer::hidden, 3, {}});
  std::this_thread::sleep_until(first + 1200ms);
  ASSERT_TRUE(stream.end(true, first + 1200ms));

  const Frames frames = test_support::frames_of(movie, probe(movie), 30);
  ASSERT_GE(frames.count(), 34u);
  struct Moment {
    std::size_t frame;
    bool small_pointer, big_pointer, blur;
  };
  // The pointer is drawn at (200, 100) of the frame: 8 by 8, then 24 by 24, then not at all.
  for (const Moment m : {Moment{6, true, false, true}, Moment{18, true, true, true}, Moment{30, false, false, false}}) {
    SCOPED_TRACE(m.frame);
    EXPECT_EQ(red(frames, m.frame, 203, 103), m.small_pointer);
    EXPECT_EQ(red(frames, m.frame, 220, 120), m.big_pointer);
    EXPECT_FALSE(red(frames, m.frame, 199, 99)) << "left of and above the hot spot";
    const double inside = variance(frames, m.frame, {blurred.x + 4, blurred.y + 4, blurred.w - 8, blurred.h - 8});
    const double outside = variance(frames, m.frame, {180, 150, 100, 80});
    EXPECT_GT(outside, 1000) << "the checkerboard stays sharp outside";
    if (m.blur) EXPECT_LT(inside, outside / 20) << "inside the blur box";
    else EXPECT_GT(inside, outside / 2) << "once the box is gone";
  }
}

TEST(ScreenStream, OnlyTheRowsTheSourceReportsAreConvertedAgainWithTheBlurBoxesTheyTouch) {
  lv_test::ScratchDir dir;
  const fs::path movie = dir / "rows.mov";
  const PixelBox blurred{40, 40, 100, 80};
  const auto now = [](Instant look) { return look; };
  auto [board, stream] =
      start(movie, {.keeps_changing = false, .changes_once = now, .reports = Rows{100, 10}}, {Pointer::hidden, 3, {blurred}});
  const Instant first = first_frame_of(stream);
  std::this_thread::sleep_until(first + 600ms);
  ASSERT_TRUE(stream.end(true, first + 600ms));
  const Frames frames = test_support::frames_of(movie, probe(movie), 30);
  ASSERT_GE(frames.count(), 17u);
  const std::size_t last = frames.count() - 1;
  EXPECT_FALSE(red(frames, 0, 250, 105));
  EXPECT_TRUE(red(frames, last, 250, 105)) << "the reported rows";
  const std::uint8_t* unreported = frames.at(last, 250, 205);
  EXPECT_FALSE(unreported[2] > 150 && unreported[0] < 90) << "rows it did not report are not read again";
  const double outside = variance(frames, last, {180, 150, 100, 40});
  EXPECT_GT(outside, 1000) << "the rest stays as it was";
  EXPECT_LT(variance(frames, last, {blurred.x + 4, blurred.y + 4, blurred.w - 8, 50}), outside / 20)
      << "the blur box that the change reaches is blurred whole";
}

}  // namespace
}  // namespace lv_record
