// The video operations on real movies made by ffmpeg in the test, and on stand-ins that misbehave.
// Every result is checked by ffprobe and by GStreamer's discoverer, as a player would read it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "lv_media/ffmpeg_backend.hpp"
#include "lv_media/video.hpp"
#include "lv_test/child_run.hpp"
#include "lv_test/scratch_dir.hpp"
#include "media_test_support.hpp"

namespace lv_media {
namespace {

using namespace lv_media_test;

// GoogleTest builds a new fixture for each test, so each one starts with an empty scratch
// directory. LV_VIDEO_BACKEND is left alone here, so these tests run with whatever the environment
// says.
class VideoOps : public ::testing::Test {
 protected:
  std::filesystem::path at(const std::string& name) const { return scratch_.path() / name; }
  std::filesystem::path clip(const std::string& name, const ClipSpec& spec) const {
    make_clip(at(name), spec);
    return at(name);
  }
  std::vector<std::string> files() const { return names_in(scratch_.path()); }
  lv_test::ScratchDir scratch_;
};

TEST_F(VideoOps, TrimKeepsTheRangeAsH264WithItsSound) {
  const auto source = clip("in.mp4", {.seconds = 2, .fps = 10, .sound = true});
  ASSERT_TRUE(trim_video(source, at("out.mp4"), 0.5, 1.5));
  const auto video = video_stream(at("out.mp4"));
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["width"], 64);
  EXPECT_EQ(video["height"], 48);
  EXPECT_NEAR(duration_of(at("out.mp4")), 1.0, 0.1);  // one frame at 10 fps
  EXPECT_EQ(probe(at("out.mp4"))["streams"].size(), 2u);
  EXPECT_TRUE(gstreamer_plays(at("out.mp4")));
  // The exact listing also proves that no temporary stayed beside the result.
  EXPECT_EQ(files(), (std::vector<std::string>{"in.mp4", "out.mp4"}));
}

TEST_F(VideoOps, TrimIntoWebmWritesVp9AndOpusInWebm) {
  const auto source = clip("in.mp4", {.seconds = 1, .sound = true});
  ASSERT_TRUE(trim_video(source, at("out.webm"), 0, 1));
  const nlohmann::json description = probe(at("out.webm"));
  // ffprobe reports a list of names for this family of containers, so the test looks for one of
  // them. The codecs below say more: WebM takes VP9 and Opus, not H.264 and AAC.
  EXPECT_NE(description["format"]["format_name"].get<std::string>().find("webm"), std::string::npos);
  EXPECT_EQ(video_stream(at("out.webm"))["codec_name"], "vp9");
  EXPECT_EQ(description["streams"][1]["codec_name"], "opus");
  EXPECT_TRUE(gstreamer_plays(at("out.webm")));
}

TEST_F(VideoOps, MatroskaAndMovDestinationsGetTheirOwnContainers) {
  const auto source = clip("in.mp4", {.seconds = 1, .sound = true});
  // `format` is searched for inside ffprobe's list of names, not compared with the whole of it.
  // The capital MOV checks that case does not matter when the container is chosen.
  const struct {
    const char* name;
    const char* format;
    const char* video;
    const char* sound;
  } cases[] = {
      {"out.mkv", "matroska", "h264", "aac"},
      {"out.MOV", "mov", "h264", "aac"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(trim_video(source, at(c.name), 0, 1)) << c.name;
    const nlohmann::json description = probe(at(c.name));
    EXPECT_NE(description["format"]["format_name"].get<std::string>().find(c.format), std::string::npos) << c.name;
    EXPECT_EQ(description["streams"][0]["codec_name"], c.video) << c.name;
    EXPECT_EQ(description["streams"][1]["codec_name"], c.sound) << c.name;
    EXPECT_TRUE(gstreamer_plays(at(c.name))) << c.name;
  }
}

TEST_F(VideoOps, TrimRefusesRangesWithNothingToKeep) {
  const auto source = clip("in.mp4", {.seconds = 1});
  // The shortest range kept is 0.05 s. From -3 to 0.04 is refused although it spans 3.04 s, so
  // time before 0 does not count; 0.5 to 0.54 leaves 0.04 s; 5 to 6 lies past the end of a
  // one-second movie. An end that is NaN or infinite is refused rather than read as "to the end".
  const struct {
    double start, end;
  } cases[] = {{-3, 0.04}, {0.5, 0.54}, {0, std::numeric_limits<double>::quiet_NaN()},
               {0, std::numeric_limits<double>::infinity()}, {5, 6}, {0.95, 1.5}};
  for (const auto& c : cases) {
    const auto trimmed = trim_video(source, at("out.mp4"), c.start, c.end);
    ASSERT_FALSE(trimmed) << c.start << " " << c.end;
    EXPECT_EQ(trimmed.error().text(), "unsupported format: nothing left to keep");
  }
  // A start that is not a number counts as 0, and exactly 0.05 s is enough.
  ASSERT_TRUE(trim_video(source, at("out.mp4"), std::numeric_limits<double>::quiet_NaN(), 0.05));
  EXPECT_EQ(files(), (std::vector<std::string>{"in.mp4", "out.mp4"}));
}

TEST_F(VideoOps, BadSourcesAreClearErrorsAndWriteNothing) {
  std::ofstream(at("text.mp4")) << "this is not a movie\n";
  // Opening a pipe that nobody writes to would block for ever, so the kind of file has to be
  // checked before anything reads it.
  ASSERT_EQ(::mkfifo(at("pipe.mp4").c_str(), 0600), 0);
  // An older file at the destination, to show at the end of the test that failed operations leave
  // it alone.
  std::ofstream(at("out.mp4")) << "old";
  const auto not_a_movie = trim_video(at("text.mp4"), at("out.mp4"), 0, 1);
  ASSERT_FALSE(not_a_movie);
  EXPECT_TRUE(not_a_movie.error().text().starts_with("encode failed: ffmpeg: ")) << not_a_movie.error().text();
  EXPECT_NE(not_a_movie.error().text().find("Invalid data"), std::string::npos) << not_a_movie.error().text();
  const auto fifo = trim_video(at("pipe.mp4"), at("out.mp4"), 0, 1);
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error().text(), "io error: not a regular file");
  // The NUL is added as a std::string of length one because a literal would end there. Passed on
  // as a C string, the path would be cut to in.mp4 and name a different file.
  const auto with_nul = trim_video(at("in.mp4").string() + std::string(1, '\0') + "x.mp4", at("out.mp4"), 0, 1);
  ASSERT_FALSE(with_nul);
  EXPECT_EQ(with_nul.error().text(), "io error: path contains a NUL byte");
  const auto missing = video_poster(at("missing.mp4"));
  ASSERT_FALSE(missing);
  // std::get throws if the error is of another kind, so this line checks both the kind and the
  // cause.
  EXPECT_TRUE(std::get<EngineError::Io>(missing.error().value()).error.is_not_found());
  const auto poster = video_poster(at("text.mp4"));
  ASSERT_FALSE(poster);
  // The same text file gives "encode failed" from a trim and "decode failed" from a poster: the
  // prefix follows the operation, not the fault in the file.
  EXPECT_TRUE(poster.error().text().starts_with("decode failed: ffmpeg: ")) << poster.error().text();
  EXPECT_EQ(files(), (std::vector<std::string>{"out.mp4", "pipe.mp4", "text.mp4"}));
  std::ifstream old(at("out.mp4"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
}

TEST_F(VideoOps, AMovieOfNoLengthHasNothingToKeep) {
  // Zero frames are asked for, so the result is a file without any picture in it.
  ASSERT_EQ(lv_test::run_child({real_ffmpeg().string(), "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                "testsrc=size=64x48:rate=10", "-frames:v", "0", "-c:v", "libx264",
                                at("empty.mp4").string()},
                               std::chrono::seconds(30))
                .exit_code,
            0);
  const auto trimmed = trim_video(at("empty.mp4"), at("out.mp4"), 0, 1);
  ASSERT_FALSE(trimmed);
  EXPECT_EQ(trimmed.error().text(), "unsupported format: nothing left to keep");
  const auto rewritten = rewrite_video(at("empty.mp4"), at("out.mp4"),
                                       [](std::uint64_t, Raster f) { return f; }, [](float) { return true; });
  // The same file gives different errors: a trim finds no range to keep, while a rewrite reports
  // that it could not decode a frame.
  ASSERT_FALSE(rewritten);
  EXPECT_TRUE(rewritten.error().text().starts_with("decode failed: ")) << rewritten.error().text();
  EXPECT_EQ(files(), (std::vector<std::string>{"empty.mp4"}));
}

TEST_F(VideoOps, APathWithALeadingDashIsAFileNotAnOption) {
  clip("-y.mp4", {.seconds = 1});
  const std::filesystem::path before = std::filesystem::current_path();
  // The names must be relative for the dash to come first; with a directory in front there would
  // be nothing to test. The working directory belongs to the whole process, so it is put back
  // before the first assertion that could leave the test.
  std::filesystem::current_path(scratch_.path());
  const auto trimmed = trim_video("-y.mp4", "-f.mp4", 0, 0.5);
  std::filesystem::current_path(before);
  ASSERT_TRUE(trimmed) << trimmed.error().text();
  EXPECT_NEAR(duration_of(at("-f.mp4")), 0.5, 0.1);
}

TEST_F(VideoOps, CropKeepsThePartAtEvenSize) {
  const auto source = clip("in.mov", {.seconds = 1, .width = 64, .height = 48, .sound = true});
  // The right half and the upper half of 64x48 give 32x24.
  ASSERT_TRUE(crop_video(source, at("out.mov"), {0.5, 0, 0.5, 0.5}));
  const auto video = video_stream(at("out.mov"));
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["width"], 32);
  EXPECT_EQ(video["height"], 24);
  EXPECT_EQ(probe(at("out.mov"))["format"]["format_name"].get<std::string>().substr(0, 3), "mov");
  EXPECT_NEAR(duration_of(at("out.mov")), 1.0, 0.1);
  EXPECT_TRUE(gstreamer_plays(at("out.mov")));

  // 0.5 + 0.6 = 1.1 reaches past the right edge. The listing below shows that no bad.mov was
  // written.
  const auto outside = crop_video(source, at("bad.mov"), {0.5, 0, 0.6, 1});
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().text(), "unsupported format: the part to keep is outside the video");
  EXPECT_EQ(files(), (std::vector<std::string>{"in.mov", "out.mov"}));
}

TEST_F(VideoOps, JoinChecksItsArgumentsAndCopiesASingleInput) {
  const auto none = concat_videos({}, at("out.mp4"));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "unsupported format: no video to join");

  const auto source = clip("in.mp4", {.seconds = 1});
  // A join does not replace an existing file. The refusal is checked by its error code as well as
  // its text, since callers can act on the code.
  std::ofstream(at("taken.mp4")) << "keep me";
  const std::filesystem::path one[] = {source};
  const auto taken = concat_videos(one, at("taken.mp4"));
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().text(), "io error: the destination already exists");
  EXPECT_EQ(std::get<EngineError::Io>(taken.error().value()).error.code, std::errc::file_exists);

  // The good first input must not hide the missing second one: the join fails and out.mp4 is
  // absent from the listing below.
  const std::filesystem::path with_missing[] = {source, at("missing.mp4")};
  const auto missing = concat_videos(with_missing, at("out.mp4"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::get<EngineError::Io>(missing.error().value()).error.is_not_found());

  ASSERT_TRUE(concat_videos(one, at("copy.mp4")));
  // A single input has nothing to be joined to, so it is copied; equal sizes stand for an
  // unchanged file.
  EXPECT_EQ(std::filesystem::file_size(at("copy.mp4")), std::filesystem::file_size(source));
  EXPECT_EQ(files(), (std::vector<std::string>{"copy.mp4", "in.mp4", "taken.mp4"}));
}

TEST_F(VideoOps, JoinOfTwoMoviesIsOneThatPlaysAsLongAsBoth) {
  const std::filesystem::path inputs[] = {clip("a.mov", {.seconds = 1, .sound = true}),
                                          clip("b.mov", {.seconds = 1, .sound = true})};
  ASSERT_TRUE(concat_videos(inputs, at("joined.mov")));
  // Two parts of one second each; the margin is a tenth of a second for the whole movie, not for
  // each part.
  EXPECT_NEAR(duration_of(at("joined.mov")), 2.0, 0.1);
  EXPECT_EQ(video_stream(at("joined.mov"))["codec_name"], "h264");
  EXPECT_TRUE(gstreamer_plays(at("joined.mov")));
  EXPECT_EQ(files(), (std::vector<std::string>{"a.mov", "b.mov", "joined.mov"}));
}

TEST_F(VideoOps, RewriteMakesAnOddFrameEvenAndKeepsTheSound) {
  // The frames are PNG because H.264 with the usual 4:2:0 colour cannot hold an odd width or
  // height. 0.4 s at 5 fps makes two frames.
  const auto source = clip("odd.mov", {.seconds = 0.4, .width = 1281, .height = 721, .fps = 5, .sound = true,
                                       .png_frames = true});
  std::vector<float> fractions;
  std::uint64_t frames = 0;
  ASSERT_TRUE(rewrite_video(
      source, at("even.mp4"),
      [&](std::uint64_t index, Raster frame) -> std::expected<Raster, EngineError> {
        EXPECT_EQ(index, frames++);
        // The callback sees the full odd size. The last column and row are dropped afterwards, on
        // the way to the encoder, which gives the 1280x720 checked below.
        EXPECT_EQ(frame.width, 1281u);
        EXPECT_EQ(frame.height, 721u);
        return frame;
      },
      [&](float fraction) {
        fractions.push_back(fraction);
        return true;
      }));
  const auto video = video_stream(at("even.mp4"));
  EXPECT_EQ(video["width"], 1280);
  EXPECT_EQ(video["height"], 720);
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(probe(at("even.mp4"))["streams"].size(), 2u);
  EXPECT_EQ(frames, 2u);
  // After the first of two frames the fraction is 1 / 2. The second would make it 1, but it is
  // held at 0.99 until the output is finished, and 1 is reported once at the end.
  EXPECT_EQ(fractions, (std::vector<float>{0.5f, 0.99f, 1.0f}));
  EXPECT_TRUE(gstreamer_plays(at("even.mp4")));
}

TEST_F(VideoOps, PosterKeepsAnOddSize) {
  // 0.2 s at 5 fps is a single frame. A poster is a still picture and not input for the video
  // encoder, so its odd sides are kept.
  const auto source = clip("odd.mov", {.seconds = 0.2, .width = 1279, .height = 719, .fps = 5, .png_frames = true});
  const auto poster = video_poster(source);
  ASSERT_TRUE(poster) << poster.error().text();
  EXPECT_EQ(poster->width, 1279u);
  EXPECT_EQ(poster->height, 719u);
  ASSERT_TRUE(poster->holds_its_pixels());
}

TEST_F(VideoOps, CancelAtTheThirdFrameLeavesNoChildAndNoFile) {
  const auto source = clip("in.mp4", {.seconds = 2, .fps = 10, .sound = true});
  std::ofstream(at("out.mp4")) << "old";
  int calls = 0;
  // The progress callback agrees to go on at the first two calls and returns false at the third,
  // which cancels the work.
  const auto rewritten = rewrite_video(
      source, at("out.mp4"), [](std::uint64_t, Raster frame) { return frame; },
      [&](float) { return ++calls < 3; });
  ASSERT_FALSE(rewritten);
  EXPECT_EQ(rewritten.error().text(), "unsupported format: cancelled");
  // Exactly three: once it has refused, the callback is not asked again.
  EXPECT_EQ(calls, 3);
  // The work must be over when the call returns, with no program still running behind it.
  EXPECT_TRUE(child_processes().empty());
  EXPECT_EQ(files(), (std::vector<std::string>{"in.mp4", "out.mp4"}));
  // Three bytes are the word "old": a cancelled rewrite does not touch the file that was there.
  EXPECT_EQ(std::filesystem::file_size(at("out.mp4")), 3u);
}

TEST_F(VideoOps, RewriteStopsOnFramesOfChangingSizeAndOnTheFramesOwnError) {
  const auto source = clip("in.mp4", {.seconds = 1, .fps = 10});
  // Frame 0 keeps its full width of 64 and the next one is cut to 32. The output has one size for
  // its whole length, so the first frame sets it and a different one ends the work.
  const auto changing = rewrite_video(
      source, at("out.mp4"),
      [](std::uint64_t index, Raster frame) { return crop_inner({0, 0, index == 0 ? 1.0 : 0.5, 1}, frame); },
      [](float) { return true; });
  ASSERT_FALSE(changing);
  EXPECT_EQ(changing.error().text(), "encode failed: frames changed size");
  // The callback's own error must come back as it was given, without being wrapped in an encoding
  // error.
  const auto failing = rewrite_video(
      source, at("out.mp4"),
      [](std::uint64_t, Raster) -> std::expected<Raster, EngineError> { return std::unexpected(EngineError::decode("mine")); },
      [](float) { return true; });
  ASSERT_FALSE(failing);
  EXPECT_EQ(failing.error().text(), "decode failed: mine");
  EXPECT_TRUE(child_processes().empty());
  EXPECT_EQ(files(), (std::vector<std::string>{"in.mp4"}));
}

TEST_F(VideoOps, AFrameOnePixelWideIsNotCutAndTheEncodersRefusalComesBack) {
  const auto source = clip("in.mp4", {.seconds = 0.5, .fps = 10});
  // trim_even() leaves a picture with a side of one pixel whole, so a frame of 1x48 reaches the
  // encoder with its odd width and is refused there. Its buffer has 48 * 4 = 192 bytes, as the
  // size demands, so the width is what is wrong with it.
  const auto rewritten = rewrite_video(
      source, at("out.mp4"),
      [](std::uint64_t, Raster) -> std::expected<Raster, EngineError> {
        return Raster{1, 48, std::vector<std::uint8_t>(48 * 4, 200)};
      },
      [](float) { return true; });
  ASSERT_FALSE(rewritten);
  EXPECT_TRUE(rewritten.error().text().starts_with("encode failed: ffmpeg: ")) << rewritten.error().text();
  // The encoder's own message has to be passed on; the bare word "failed" would tell the user
  // nothing about the cause.
  EXPECT_NE(rewritten.error().text(), "encode failed: ffmpeg: failed");
  EXPECT_TRUE(child_processes().empty());
  EXPECT_EQ(files(), (std::vector<std::string>{"in.mp4"}));
}

}  // namespace
}  // namespace lv_media
