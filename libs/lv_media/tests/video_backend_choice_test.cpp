// Which back end does the work: the in-process one first, the ffmpeg program for what it declines and
// for everything when LV_VIDEO_BACKEND says so; and damaged movies, which either back end must meet
// with a clear failure or a correct result, leaving nothing behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "ffmpeg_locator_override.hpp"
#include "lv_media/video.hpp"
#include "lv_test/child_run.hpp"
#include "lv_test/scratch_dir.hpp"
#include "media_test_support.hpp"

namespace lv_media {
namespace {

using namespace lv_media_test;

class VideoBackendChoice : public ::testing::Test {
 protected:
  // The script calls touch by its full path because PATH may hold nothing but the bin folder when
  // it runs.
  VideoBackendChoice() {
    std::filesystem::create_directory(programs_.path() / "bin");
    // Leaves a mark, so a test can tell that the program was asked.
    write_fake_ffmpeg(programs_.path() / "bin",
                      "/usr/bin/touch '" + (programs_.path() / "asked").string() + "'; exit 1");
  }
  // Runs also when an ASSERT has left the test early, so a setting does not reach the next test.
  ~VideoBackendChoice() override { ::unsetenv("LV_VIDEO_BACKEND"); }

  std::filesystem::path at(const std::string& name) const { return scratch_.path() / name; }
  bool program_asked() const { return std::filesystem::exists(programs_.path() / "asked"); }
  std::vector<std::string> files() const { return names_in(scratch_.path()); }

  lv_test::ScratchDir scratch_;
  // Kept apart from scratch_, so that neither the script nor its mark appears in files().
  lv_test::ScratchDir programs_;
};

// Letter case is ignored but the rest must match exactly: "ffmpeg " with a trailing space counts
// as no request, like an unset variable or another name.
TEST_F(VideoBackendChoice, TheSwitchSendsEveryOperationToTheProgramInAnyLetterCase) {
  make_clip(at("in.mp4"), {.seconds = 1, .fps = 10});
  const struct {
    const char* setting;
    bool program;
  } cases[] = {
      {nullptr, false}, {"FFmpeg", true}, {"FFMPEG", true}, {"ffmpeg ", false}, {"avfoundation", false}};
  for (const auto& c : cases) {
    // The mark outlives a round, so it has to go before the next case is judged.
    std::filesystem::remove(programs_.path() / "asked");
    if (c.setting)
      ::setenv("LV_VIDEO_BACKEND", c.setting, 1);
    else
      ::unsetenv("LV_VIDEO_BACKEND");
    // Made anew in each round and undone at its end.
    const PathOverride path((programs_.path() / "bin").string());
    const auto trimmed = trim_video(at("in.mp4"), at("out.mp4"), 0, 0.5);
    const auto poster = video_poster(at("in.mp4"));
    EXPECT_EQ(program_asked(), c.program) << (c.setting ? c.setting : "unset");
    EXPECT_EQ(bool(trimmed), !c.program) << (c.setting ? c.setting : "unset");
    EXPECT_EQ(bool(poster), !c.program) << (c.setting ? c.setting : "unset");
    if (c.program) {
      // The prefix shows that the error comes from the program and not from the libraries.
      EXPECT_TRUE(trimmed.error().text().starts_with("encode failed: ffmpeg: ")) << trimmed.error().text();
    }
  }
}

TEST_F(VideoBackendChoice, AnExactTrimIntoAContainerWithoutEditListsIsLeftToTheProgram) {
  make_clip(at("in.mp4"), {.seconds = 2, .fps = 10});
  {
    // The inner block ends this override, so that the trim after it can find the real program.
    const PathOverride path((programs_.path() / "bin").string());
    const auto trimmed = trim_video(at("in.mp4"), at("out.mkv"), 0.5, 1.5);
    ASSERT_FALSE(trimmed);
    EXPECT_TRUE(trimmed.error().text().starts_with("encode failed: ffmpeg: ")) << trimmed.error().text();
    EXPECT_TRUE(program_asked());
    // The failed trim must not leave an out.mkv, not even a partial one.
    EXPECT_EQ(files(), (std::vector<std::string>{"in.mp4"}));
  }
  // With the real program the result starts where it was asked to.
  ASSERT_TRUE(trim_video(at("in.mp4"), at("out.mkv"), 0.5, 1.5));
  // 1.5 - 0.5 is 1 second; the tolerance of 0.1 is one frame at 10 frames per second.
  EXPECT_NEAR(duration_of(at("out.mkv")), 1.0, 0.1);
}

TEST_F(VideoBackendChoice, JoinsOfPartsThatDifferAndCodecsTheLibrariesLackGoToTheProgram) {
  make_clip(at("small.mp4"), {.seconds = 1, .width = 64, .height = 48});
  make_clip(at("large.mp4"), {.seconds = 1, .width = 96, .height = 64});
  make_clip(at("a.webm"), {.seconds = 1});
  const PathOverride path((programs_.path() / "bin").string());
  // 64x48 and 96x64: parts of different size are what sends this join to the program.
  const std::vector<std::filesystem::path> differing{at("small.mp4"), at("large.mp4")};
  EXPECT_FALSE(concat_videos(differing, at("joined.mp4")));
  EXPECT_TRUE(program_asked());
  // Without this the mark of the join would also satisfy the check after the rewrite.
  std::filesystem::remove(programs_.path() / "asked");
  // make_clip encodes .webm as VP9, so this job is about the codec; the frames themselves pass
  // through unchanged.
  EXPECT_FALSE(rewrite_video(
      at("a.webm"), at("out.webm"), [](std::uint64_t, Raster frame) { return frame; },
      [](float) { return true; }));
  EXPECT_TRUE(program_asked());
  EXPECT_EQ(files(), (std::vector<std::string>{"a.webm", "large.mp4", "small.mp4"}));
}

TEST_F(VideoBackendChoice, WithoutTheProgramAJobTheLibrariesDeclineSaysWhyTheyDid) {
  make_clip(at("in.mp4"), {.seconds = 2, .fps = 10});
  // With no program to be found, the reason the libraries gave has to reach the caller: the errors
  // start with "video:" where the tests above see "ffmpeg:".
  const FfmpegLocatorOverride nowhere(std::nullopt);
  const auto rewritten = rewrite_video(
      at("in.mp4"), at("out.mkv"), [](std::uint64_t, Raster frame) { return frame; }, [](float) { return true; });
  ASSERT_FALSE(rewritten);
  EXPECT_EQ(rewritten.error().text(), "encode failed: video: this container is left to ffmpeg");
  const auto trimmed = trim_video(at("in.mp4"), at("out.mkv"), 0.5, 1.5);
  ASSERT_FALSE(trimmed);
  EXPECT_TRUE(trimmed.error().text().starts_with("encode failed: video: ")) << trimmed.error().text();
  // Neither declined job may leave an out.mkv behind.
  EXPECT_EQ(files(), (std::vector<std::string>{"in.mp4"}));
  // What the libraries do themselves needs no program.
  EXPECT_TRUE(trim_video(at("in.mp4"), at("out.mp4"), 0.5, 1.5));
}

TEST_F(VideoBackendChoice, AnHevcSourceStaysHevc) {
  const lv_test::ChildRun encoders =
      lv_test::run_child({real_ffmpeg().string(), "-hide_banner", "-encoders"}, std::chrono::seconds(30));
  // libx265 is an optional part of FFmpeg builds; without it the source below cannot be made.
  if (std::string(encoders.output.begin(), encoders.output.end()).find("libx265") == std::string::npos)
    GTEST_SKIP() << "this FFmpeg has no libx265";
  const lv_test::ChildRun made = lv_test::run_child(
      {real_ffmpeg().string(), "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10",
       "-t", "1", "-c:v", "libx265", "-pix_fmt", "yuv420p", "-tag:v", "hvc1", at("in.mp4").string()},
      std::chrono::seconds(60));
  ASSERT_EQ(made.exit_code, 0);
  const PathOverride path((programs_.path() / "bin").string());  // the program would fail
  ASSERT_TRUE(rewrite_video(
      at("in.mp4"), at("out.mov"), [](std::uint64_t, Raster frame) { return frame; }, [](float) { return true; }));
  EXPECT_FALSE(program_asked());
  // An H.264 result would play as well, so the codec is checked by name.
  EXPECT_EQ(video_stream(at("out.mov"))["codec_name"], "hevc");
  EXPECT_NEAR(duration_of(at("out.mov")), 1.0, 0.1);
}

// When the frame function fails or gives unusable frames, or the progress function returns false,
// the job ends with that error. Handing it to the program would run the caller's functions again
// on a job already refused, so program_asked must stay false. The cancel case returns false at the
// first fraction of 0.25 or more.
TEST_F(VideoBackendChoice, TheCallersFailuresAndACancelAreFinal) {
  make_clip(at("in.mp4"), {.seconds = 1, .fps = 10, .sound = true});
  const PathOverride path((programs_.path() / "bin").string());
  const struct {
    FrameFunction frame;
    ProgressFunction progress;
    const char* error;
  } cases[] = {
      {[](std::uint64_t, Raster) -> std::expected<Raster, EngineError> {
         return std::unexpected(EngineError::decode("mine"));
       },
       [](float) { return true; }, "decode failed: mine"},
      {[](std::uint64_t, Raster frame) { return frame; }, [](float fraction) { return fraction < 0.25f; },
       "unsupported format: cancelled"},
      {[](std::uint64_t index, Raster frame) {
         // Frame 0 keeps the full width and the later ones ask for half of it, so the size changes
         // after the first frame.
         return crop_inner({0, 0, index == 0 ? 1.0 : 0.5, 1}, frame);
       },
       [](float) { return true; }, "encode failed: frames changed size"},
      {[](std::uint64_t, Raster) { return Raster{}; }, [](float) { return true; },
       "encode failed: empty frame"},
  };
  // An earlier result at the output path must still be there, unchanged, after each of the
  // failures.
  std::ofstream(at("out.mp4")) << "old";
  for (const auto& c : cases) {
    const auto rewritten = rewrite_video(at("in.mp4"), at("out.mp4"), c.frame, c.progress);
    ASSERT_FALSE(rewritten) << c.error;
    EXPECT_EQ(rewritten.error().text(), c.error);
  }
  EXPECT_FALSE(program_asked());
  EXPECT_EQ(files(), (std::vector<std::string>{"in.mp4", "out.mp4"}));
  EXPECT_EQ(read_text(at("out.mp4")), "old");
}

// Where the bytes of `pattern` first stand in `bytes`.
std::size_t find(const Bytes& bytes, std::string_view pattern) {
  const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
  EXPECT_NE(at, bytes.end()) << pattern;
  return std::size_t(at - bytes.begin());
}
// Overwrites in place, high byte first, so the length of the file and the offsets of other boxes
// stay as they were.
void put_be16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = std::uint8_t(value >> 8);
  bytes[at + 1] = std::uint8_t(value);
}
void put_be32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  put_be16(bytes, at, std::uint16_t(value >> 16));
  put_be16(bytes, at + 2, std::uint16_t(value));
}

// A one-frame movie of PNG pictures whose sample description and picture header both claim `size`.
Bytes claiming_size(Bytes movie, std::uint32_t size) {
  // In a video sample entry the width stands 28 bytes after the start of the type and the height
  // 30. Both are 16-bit fields, so a claim of 100000 is capped at 65535 here, while the picture
  // header below takes it whole.
  const std::size_t entry = find(movie, "png ");
  put_be16(movie, entry + 28, std::uint16_t(std::min<std::uint32_t>(size, 0xffff)));
  put_be16(movie, entry + 30, std::uint16_t(std::min<std::uint32_t>(size, 0xffff)));
  // In a PNG the width and height follow the four letters IHDR directly, each as 32 bits.
  const std::size_t header = find(movie, "IHDR");
  put_be32(movie, header + 4, size);
  put_be32(movie, header + 8, size);
  return movie;
}

// Each damaged file goes through poster, trim, crop and rewrite under both settings. Either
// outcome is accepted, but a success must be a movie that plays and a failure must carry a
// message. PATH is left alone here, so the real program can be reached.
TEST_F(VideoBackendChoice, DamagedMoviesGiveAClearFailureOrACorrectResultOnEitherBackEnd) {
  make_clip(at("whole.mp4"), {.seconds = 1, .fps = 10, .sound = true});
  // faststart moves the moov box ahead of the media data, so a file cut at the end keeps its index
  // and loses pictures.
  ASSERT_EQ(lv_test::run_child(
                {real_ffmpeg().string(), "-nostdin", "-loglevel", "error", "-i", at("whole.mp4").string(),
                 "-c", "copy", "-movflags", "+faststart", at("fast.mp4").string()},
                std::chrono::seconds(30))
                .exit_code,
            0);
  // 0.1 seconds at 10 frames per second is a single frame, so claiming_size has just one picture
  // header to change.
  make_clip(at("png.mov"), {.seconds = 0.1, .width = 16, .height = 16, .fps = 10, .png_frames = true});
  const Bytes whole = read_bytes(at("whole.mp4"));
  const Bytes fast = read_bytes(at("fast.mp4"));
  Bytes moov_too_large = fast;
  // The length of a box stands in the 4 bytes before its type; this one now claims almost 2 GiB.
  put_be32(moov_too_large, find(moov_too_large, "moov") - 4, 0x7fffffff);
  // ffmpeg writes the moov last unless told otherwise, so half of whole.mp4 has no index, while
  // two thirds of fast.mp4 has one that points past the end of the file.
  const struct {
    const char* name;
    Bytes bytes;
  } seeds[] = {
      {"no-index.mp4", Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2))},
      {"cut-picture.mp4", Bytes(fast.begin(), fast.begin() + std::ptrdiff_t(fast.size() * 2 / 3))},
      {"moov-too-large.mp4", moov_too_large},
      {"zero.mov", claiming_size(read_bytes(at("png.mov")), 0)},
      {"huge.mov", claiming_size(read_bytes(at("png.mov")), 100000)},
  };
  for (const auto& seed : seeds) write_bytes(at(seed.name), seed.bytes);
  // Not among the seeds: this one has a fixed answer, checked after the loops.
  write_bytes(at("large.mov"), claiming_size(read_bytes(at("png.mov")), 16000));
  // Removed so that the final listing holds only the damaged files and would show any leftover
  // output.
  for (const char* name : {"whole.mp4", "fast.mp4", "png.mov"}) std::filesystem::remove(at(name));

  // "libraries" has no meaning of its own; a value other than ffmpeg leaves the in-process back
  // end first.
  for (const char* setting : {"libraries", "ffmpeg"}) {
    ::setenv("LV_VIDEO_BACKEND", setting, 1);
    for (const auto& seed : seeds) {
      const std::string label = std::string(seed.name) + " by " + setting;
      // Deletes an accepted result after the checks, so that the next round starts without it and
      // the listing at the end stays exact.
      const auto answer_is_clear = [&](const std::expected<void, EngineError>& done, const char* out) {
        if (done) {
          EXPECT_GT(video_stream(at(out)).value("width", 0), 0) << label;
          EXPECT_TRUE(gstreamer_plays(at(out))) << label;
          std::filesystem::remove(at(out));
        } else {
          EXPECT_FALSE(done.error().text().empty()) << label;
        }
      };
      const auto poster = video_poster(at(seed.name));
      if (poster) {
        EXPECT_TRUE(poster->holds_its_pixels() && poster->width > 0) << label;
      }
      answer_is_clear(trim_video(at(seed.name), at("trimmed.mp4"), 0, 0.5), "trimmed.mp4");
      answer_is_clear(crop_video(at(seed.name), at("cropped.mp4"), {0, 0, 0.5, 0.5}), "cropped.mp4");
      answer_is_clear(rewrite_video(
                          at(seed.name), at("rewritten.mp4"),
                          [](std::uint64_t, Raster frame) { return frame; }, [](float) { return true; }),
                      "rewritten.mp4");
    }
  }
  // A frame that FFmpeg would take but that is too large to hold as RGBA is refused before it is decoded.
  ::unsetenv("LV_VIDEO_BACKEND");
  // 16000 x 16000 is 256,000,000 pixels, or 1,024,000,000 bytes at four per pixel. Poster, trim
  // and rewrite must all refuse it with the same words.
  const std::string too_large = "image too large: 16000x16000 exceeds 33177600 pixels";
  const auto large = video_poster(at("large.mov"));
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().text(), too_large);
  const auto trimmed = trim_video(at("large.mov"), at("out.mp4"), 0, 0.1);
  ASSERT_FALSE(trimmed);
  EXPECT_EQ(trimmed.error().text(), too_large);
  const auto rewritten = rewrite_video(
      at("large.mov"), at("out.mp4"), [](std::uint64_t, Raster frame) { return frame; },
      [](float) { return true; });
  ASSERT_FALSE(rewritten);
  EXPECT_EQ(rewritten.error().text(), too_large);
  EXPECT_EQ(files(), (std::vector<std::string>{"cut-picture.mp4", "huge.mov", "large.mov",
                                               "moov-too-large.mp4", "no-index.mp4", "zero.mov"}));
  // An exited child that nobody waited for would still be listed, so this also shows that the
  // children were collected after the failures.
  EXPECT_TRUE(child_processes().empty());
}

}  // namespace
}  // namespace lv_media
