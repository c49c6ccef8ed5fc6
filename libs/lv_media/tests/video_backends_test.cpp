// One table of video operations run against both back ends: FFmpeg's libraries in process (the first
// choice) and the ffmpeg program (LV_VIDEO_BACKEND=ffmpeg). Both must answer with the same frame
// contract, and every result is read by ffprobe and by GStreamer's discoverer, as players would.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "lv_media/ffmpeg_backend.hpp"
#include "lv_media/movie_matrix.hpp"
#include "lv_media/video.hpp"
#include "lv_test/child_run.hpp"
#include "lv_test/scratch_dir.hpp"
#include "media_test_support.hpp"

namespace lv_media {
namespace {

using namespace lv_media_test;

// One row of the parameter table. `name` becomes the ending of the test's name, where GoogleTest
// takes only letters, digits and underscores, and a null `setting` leaves the variable unset.
struct Backend {
  const char* name;
  const char* setting;  // LV_VIDEO_BACKEND, or none
};

// The first frame that the ffmpeg program shows of `path` from `seconds` on, upright, as RGBA.
Bytes shown_frame(const std::filesystem::path& path, double seconds) {
  // With -ss before -i, ffmpeg seeks to the keyframe before the time and decodes on to it, so a
  // cut that slipped to a keyframe is noticed. It also applies the movie's rotation by default,
  // which makes the frame upright.
  const lv_test::ChildRun run = lv_test::run_child(
      {real_ffmpeg().string(), "-nostdin", "-loglevel", "error", "-ss", std::to_string(seconds), "-i",
       path.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"},
      std::chrono::seconds(30));
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value. After a failure the bytes may be empty, which difference() rates as 255.
  EXPECT_EQ(run.exit_code, 0) << path;
  return Bytes(run.output.begin(), run.output.end());
}

// The mean difference per byte of two pictures of the same size; a large value where they differ in size.
double difference(const Bytes& a, const Bytes& b) {
  // 255 is the largest mean that bytes can give. Empty input gets it too, so two failed reads do
  // not pass as equal pictures and the division below never has a zero divisor.
  if (a.size() != b.size() || a.empty()) return 255;
  double sum = 0;
  // Alpha bytes count as well. Where both pictures are opaque they add nothing, so a gap of 8 in
  // red, green and blue reads as (8 + 8 + 8 + 0) / 4 = 6.
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

// Takes the first side data entry with a rotation. A result of 0 means either that there is no
// such entry or that it says 0; for a player both are an unturned picture.
double rotation_of(const nlohmann::json& video) {
  for (const auto& side : video.value("side_data_list", nlohmann::json::array()))
    if (side.contains("rotation")) return side["rotation"].get<double>();
  return 0;
}

class VideoBackends : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam().setting) {
      ::setenv("LV_VIDEO_BACKEND", GetParam().setting, 1);
    } else {
      // Work handed on to the program instead of done in process would meet a program that fails.
      ::unsetenv("LV_VIDEO_BACKEND");
      std::filesystem::create_directory(programs_.path() / "bin");
      write_fake_ffmpeg(programs_.path() / "bin", "echo 'stand-in ffmpeg' >&2; exit 1");
      path_.emplace((programs_.path() / "bin").string());
    }
  }
  // The variable belongs to the whole process. Clearing it here, which GoogleTest does even after
  // a failed assertion in the body, keeps the setting from leaking into the next test.
  void TearDown() override { ::unsetenv("LV_VIDEO_BACKEND"); }

  std::filesystem::path at(const std::string& name) const { return scratch_.path() / name; }
  std::filesystem::path clip(const std::string& name, const ClipSpec& spec) const {
    make_clip(at(name), spec);
    return at(name);
  }
  // A clip recorded in portrait: landscape samples that players turn a quarter clockwise.
  std::filesystem::path portrait(const std::string& name) const {
    // 64x48 samples with a turn of 90 show as 48x64. The unturned movie is needed only as input,
    // so it is removed again and does not turn up in files().
    make_clip(at("landscape-" + name), {.seconds = 1, .width = 64, .height = 48, .fps = 10, .sound = true});
    EXPECT_TRUE(write_turned_movie(at("landscape-" + name), at(name), {.rotate = 90}));
    std::filesystem::remove(at("landscape-" + name));
    return at(name);
  }
  std::vector<std::string> files() const { return names_in(scratch_.path()); }
  lv_test::ScratchDir scratch_;
  lv_test::ScratchDir programs_;
  std::optional<PathOverride> path_;
};

TEST_P(VideoBackends, TrimStartsOnTheFrameAskedForAndKeepsTheSound) {
  // One keyframe at 0: a cut at 0.5 s starts five frames after it.
  const auto source = clip("in.mp4", {.seconds = 2, .fps = 10, .sound = true});
  // The mixed-case name checks that the extension is matched without regard to case.
  for (const char* name : {"out.mp4", "out.mov", "out.M4V"}) {
    ASSERT_TRUE(trim_video(source, at(name), 0.5, 1.5)) << name;
    const auto video = video_stream(at(name));
    EXPECT_EQ(video["codec_name"], "h264") << name;
    EXPECT_EQ(video["width"], 64) << name;
    EXPECT_NEAR(duration_of(at(name)), 1.0, 0.1) << name;  // within one frame
    EXPECT_EQ(probe(at(name))["streams"].size(), 2u) << name;
    // These two comparisons belong together: the first frame must look like the source at 0.5 s
    // and must not look like the source at 0. A cut that fell back to the keyframe would fail
    // both. The limit of 4 leaves room for the loss of encoding again.
    EXPECT_LT(difference(shown_frame(at(name), 0), shown_frame(source, 0.5)), 4) << name;
    EXPECT_GT(difference(shown_frame(at(name), 0), shown_frame(source, 0)), 4) << name;
    EXPECT_TRUE(gstreamer_plays(at(name))) << name;
  }
  // A temporary left behind would show up as an extra name. Capital letters sort before small
  // ones, so out.M4V comes first among the outputs.
  EXPECT_EQ(files(), (std::vector<std::string>{"in.mp4", "out.M4V", "out.mov", "out.mp4"}));
}

TEST_P(VideoBackends, TrimOfATurnedMovieStaysTurned) {
  const auto source = portrait("in.mp4");
  ASSERT_TRUE(trim_video(source, at("out.mp4"), 0.2, 0.8));
  EXPECT_NEAR(duration_of(at("out.mp4")), 0.6, 0.1);
  // Both orientations hold 64 * 48 * 4 = 12288 bytes, so the size check in difference() cannot
  // tell them apart. A lost turn shows only in the pixel values.
  EXPECT_LT(difference(shown_frame(at("out.mp4"), 0), shown_frame(source, 0.2)), 4);
  EXPECT_TRUE(gstreamer_plays(at("out.mp4")));
}

TEST_P(VideoBackends, PosterAndRewriteOfAPortraitMovieAreUpright) {
  const auto source = portrait("in.mov");
  const auto poster = video_poster(source);
  ASSERT_TRUE(poster) << poster.error().text();
  // The stored samples are 64x48; the poster has to come back with the turn applied, so width and
  // height change places.
  EXPECT_EQ(poster->width, 48u);
  EXPECT_EQ(poster->height, 64u);
  EXPECT_LT(difference(poster->rgba, shown_frame(source, 0)), 4);

  std::uint64_t frames = 0;
  ASSERT_TRUE(rewrite_video(
      source, at("out.mp4"),
      [&](std::uint64_t index, Raster frame) -> std::expected<Raster, EngineError> {
        // Checks and counts in one step: the indexes must start at 0 and rise by one, and `frames`
        // ends as the number of calls.
        EXPECT_EQ(index, frames++);
        EXPECT_EQ(frame.width, 48u);
        EXPECT_EQ(frame.height, 64u);
        return frame;
      },
      [](float) { return true; }));
  EXPECT_EQ(frames, 10u);
  const auto video = video_stream(at("out.mp4"));
  EXPECT_EQ(video["width"], 48);
  EXPECT_EQ(video["height"], 64);
  // The callback was given upright pixels, so the output must not carry the turn as well, or
  // players would turn the picture twice.
  EXPECT_EQ(rotation_of(video), 0);
  EXPECT_NEAR(duration_of(at("out.mp4")), 1.0, 0.1);
  EXPECT_EQ(probe(at("out.mp4"))["streams"].size(), 2u);
  EXPECT_LT(difference(shown_frame(at("out.mp4"), 0), shown_frame(source, 0)), 6);
  EXPECT_TRUE(gstreamer_plays(at("out.mp4")));
}

TEST_P(VideoBackends, CropKeepsThePartOfUprightAndTurnedMovies) {
  const auto upright =
      clip("upright.mp4", {.seconds = 1, .width = 128, .height = 96, .fps = 10, .sound = true});
  const auto turned = portrait("turned.mp4");
  // The box is measured on the upright picture. Half of the turned movie's 48x64 is 24x32; a box
  // applied to its stored 64x48 samples would give 32x24 instead.
  const struct {
    std::filesystem::path source;
    const char* out;
    int width, height;
  } cases[] = {{upright, "upright-part.mp4", 64, 48}, {turned, "turned-part.mov", 24, 32}};
  for (const auto& c : cases) {
    ASSERT_TRUE(crop_video(c.source, at(c.out), {0.25, 0.25, 0.5, 0.5})) << c.out;
    const auto video = video_stream(at(c.out));
    EXPECT_EQ(video["codec_name"], "h264") << c.out;
    EXPECT_EQ(video["width"], c.width) << c.out;
    EXPECT_EQ(video["height"], c.height) << c.out;
    EXPECT_EQ(rotation_of(video), 0) << c.out;
    EXPECT_NEAR(duration_of(at(c.out)), 1.0, 0.1) << c.out;
    EXPECT_EQ(probe(at(c.out))["streams"].size(), 2u) << c.out;
    EXPECT_TRUE(gstreamer_plays(at(c.out))) << c.out;
  }
}

TEST_P(VideoBackends, JoinOfThreePartsKeepsTheirPictureAndSoundInOrder) {
  std::vector<std::filesystem::path> parts;
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
    parts.push_back(clip(name, {.seconds = 1, .fps = 10, .sound = true}));
  ASSERT_TRUE(concat_videos(parts, at("joined.mp4")));
  EXPECT_NEAR(duration_of(at("joined.mp4")), 3.0, 0.1);
  const nlohmann::json description = probe(at("joined.mp4"));
  ASSERT_EQ(description["streams"].size(), 2u);
  EXPECT_EQ(description["streams"][0]["codec_name"], "h264");
  EXPECT_EQ(description["streams"][1]["codec_name"], "aac");
  // The movie's length alone would not reveal sound that stops early, so the sound stream is
  // measured by itself. ffprobe writes this duration as a string, hence the conversion.
  EXPECT_NEAR(std::stod(description["streams"][1]["duration"].get<std::string>()), 3.0, 0.1);
  // The second part begins with its own first frame.
  EXPECT_LT(difference(shown_frame(at("joined.mp4"), 1.0), shown_frame(parts[1], 0)), 4);
  EXPECT_TRUE(gstreamer_plays(at("joined.mp4")));
  EXPECT_EQ(files(), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4", "joined.mp4"}));
}

TEST_P(VideoBackends, SoundLongerThanThePictureIsKeptWithAWholePicture) {
  // Without -shortest ffmpeg writes both inputs to their ends: ten frames in one second of
  // picture, and three seconds of sound.
  ASSERT_EQ(lv_test::run_child({real_ffmpeg().string(), "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                "testsrc=size=64x48:rate=10:duration=1", "-f", "lavfi", "-i",
                                "sine=sample_rate=48000:duration=3", "-c:v", "libx264", "-c:a", "aac",
                                at("long-sound.mp4").string()},
                               std::chrono::seconds(30))
                .exit_code,
            0);
  std::uint64_t frames = 0;
  ASSERT_TRUE(rewrite_video(
      at("long-sound.mp4"), at("out.mp4"),
      [&](std::uint64_t, Raster frame) {
        ++frames;
        return frame;
      },
      [](float) { return true; }));
  EXPECT_EQ(frames, 10u);
  const nlohmann::json description = probe(at("out.mp4"));
  ASSERT_EQ(description["streams"].size(), 2u);
  // The picture stream is measured rather than the whole movie, because the sound may run on past
  // the last frame.
  EXPECT_NEAR(std::stod(description["streams"][0]["duration"].get<std::string>()), 1.0, 0.1);
  EXPECT_TRUE(gstreamer_plays(at("out.mp4")));
}

// The commas inside the setts expression are escaped because a bare comma would begin the next
// bitstream filter. N counts from 0, so N = 5 picks the sixth frame.
TEST_P(VideoBackends, TimesThatStepBackGiveEveryFrameInRisingOrder) {
  // Without B-frames; the sixth frame is stamped before the fifth.
  ASSERT_EQ(lv_test::run_child({real_ffmpeg().string(), "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                "testsrc=size=64x48:rate=10:duration=1", "-c:v", "libx264", "-bsf:v",
                                "setts=pts=if(eq(N\\,5)\\,PTS-3*1024\\,PTS)", at("backwards.mp4").string()},
                               std::chrono::seconds(30))
                .exit_code,
            0);
  std::uint64_t frames = 0;
  ASSERT_TRUE(rewrite_video(
      at("backwards.mp4"), at("out.mp4"),
      [&](std::uint64_t, Raster frame) {
        ++frames;
        return frame;
      },
      [](float) { return true; }));
  // One second at 10 fps: the frame with the early time is neither dropped nor shown twice.
  EXPECT_EQ(frames, 10u);
  const lv_test::ChildRun shown =
      lv_test::run_child({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                          "frame=pts", "-of", "csv=p=0", at("out.mp4").string()},
                         std::chrono::seconds(30));
  std::istringstream lines(shown.output);
  std::vector<long> times;
  // std::stol stops at the first character that is not part of the number, so "0," reads as 0.
  // Blank lines are skipped because it would throw on them.
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) times.push_back(std::stol(line));  // "0," where a frame has side data
  EXPECT_EQ(times.size(), 10u);
  // Sorted alone would let equal times through: 0, 1, 1 is sorted, and adjacent_find catches the
  // pair. Together they demand strictly rising times.
  EXPECT_TRUE(std::ranges::is_sorted(times) && std::ranges::adjacent_find(times) == times.end())
      << shown.output;
  EXPECT_TRUE(gstreamer_plays(at("out.mp4")));
}

// With the empty prefix the names read VideoBackends.<test>/InProcess and
// VideoBackends.<test>/FfmpegProgram.
INSTANTIATE_TEST_SUITE_P(, VideoBackends,
                         ::testing::Values(Backend{"InProcess", nullptr}, Backend{"FfmpegProgram", "ffmpeg"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lv_media
