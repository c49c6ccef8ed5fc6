// The drawing burnt into animations and videos: drawn once and laid over each frame unless it follows
// the picture, cut with the frames, and nothing written when drawing, cutting or the user stops it.

#include <gtest/gtest.h>

#include <atomic>

#include "animation_samples.hpp"
#include "lv_media/annotated_export.hpp"
#include "lv_test/child_run.hpp"
#include "lv_test/scratch_dir.hpp"

namespace lv_media {
namespace {

using namespace lv_media_test;

constexpr std::array<std::uint8_t, 4> kInk{255, 0, 0, 255};

// Paints an opaque red square of 8 pixels at (4, 4), counting the pictures it is given.
FrameDrawing inked_square(std::atomic<int>& drawn) {
  FrameDrawing drawing;
  drawing.draw = [&drawn](Raster& picture) -> std::expected<void, std::string> {
    ++drawn;
    for (std::uint32_t y = 4; y < 12; ++y)
      for (std::uint32_t x = 4; x < 12; ++x)
        std::copy(kInk.begin(), kInk.end(), picture.rgba.begin() + (std::size_t(y) * picture.width + x) * 4);
    return {};
  };
  return drawing;
}

// The left half of the picture.
std::expected<Raster, std::string> keep_left_half(Raster picture) {
  Raster half{picture.width / 2, picture.height, {}};
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    const auto row = picture.rgba.begin() + std::size_t(y) * picture.width * 4;
    half.rgba.insert(half.rgba.end(), row, row + std::size_t(half.width) * 4);
  }
  return half;
}

// The frame shown at `seconds` as RGBA, as the ffmpeg program decodes it.
Bytes exported_frame_at(const std::filesystem::path& path, double seconds) {
  const lv_test::ChildRun run = lv_test::run_child(
      {real_ffmpeg().string(), "-nostdin", "-loglevel", "error", "-ss", std::to_string(seconds), "-i",
       path.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"},
      std::chrono::seconds(30));
  EXPECT_EQ(run.exit_code, 0) << path;
  return Bytes(run.output.begin(), run.output.end());
}

class AnnotatedExport : public ::testing::Test {
 protected:
  std::filesystem::path at(const std::string& name) const { return scratch_.path() / name; }
  lv_test::ScratchDir scratch_;
};

TEST_F(AnnotatedExport, DrawingFollowsThePictureOnlyWhenAsked) {
  make_clip(at("clip.mp4"), {.seconds = 1, .width = 64, .height = 48, .fps = 10});
  for (const bool follows : {false, true}) {
    std::atomic<int> drawn = 0;
    FrameDrawing drawing = inked_square(drawn);
    drawing.follows_picture = follows;
    drawing.cut = keep_left_half;
    const auto out = at(follows ? "followed.mp4" : "overlaid.mp4");
    ASSERT_TRUE(export_annotated_video(at("clip.mp4"), out, drawing, [](float) { return true; }));
    EXPECT_EQ(drawn, follows ? 10 : 1);
    const auto video = video_stream(out);
    EXPECT_EQ(video["width"], 32);
    EXPECT_EQ(video["height"], 48);
    for (const double seconds : {0.0, 0.85}) {
      const Bytes frame = exported_frame_at(out, seconds);
      ASSERT_EQ(frame.size(), 32u * 48 * 4);
      const std::size_t inside = (std::size_t(8) * 32 + 8) * 4;
      EXPECT_GT(frame[inside], 220) << seconds;
      EXPECT_LT(frame[inside + 1], 40) << seconds;
    }
  }
}

TEST_F(AnnotatedExport, FailuresAndStopsLeaveTheDestinationAsItWas) {
  make_clip(at("clip.mp4"), {.seconds = 1, .width = 64, .height = 48, .fps = 10});
  write_bytes(at("kept.mp4"), text("the user's file"));
  std::atomic<int> drawn = 0;
  FrameDrawing failing_draw = inked_square(drawn);
  failing_draw.draw = [](Raster&) -> std::expected<void, std::string> { return std::unexpected("no ink"); };
  FrameDrawing failing_cut = inked_square(drawn);
  failing_cut.cut = [](Raster) -> std::expected<Raster, std::string> { return std::unexpected("crop is empty"); };
  FrameDrawing lying_cut = inked_square(drawn);
  lying_cut.cut = [](Raster picture) -> std::expected<Raster, std::string> {
    picture.width += 2;
    return picture;
  };
  const FrameDrawing plain = inked_square(drawn);
  const auto go_on = [](float) { return true; };
  // The last frame's report comes before the whole file does: stopping there still writes nothing.
  const auto stop_at_last = [](float fraction) { return fraction < 0.95f; };
  const struct {
    const FrameDrawing& drawing;
    ProgressFunction progress;
    std::string error;
  } cases[] = {
      {failing_draw, go_on, "encode failed: no ink"},
      {failing_cut, go_on, "encode failed: crop is empty"},
      {lying_cut, go_on, "encode failed: overlay size mismatch"},
      {plain, stop_at_last, "unsupported format: cancelled"},
  };
  for (const auto& c : cases) {
    auto exported = export_annotated_video(at("clip.mp4"), at("kept.mp4"), c.drawing, c.progress);
    ASSERT_FALSE(exported) << c.error;
    EXPECT_EQ(exported.error().text(), c.error);
    EXPECT_EQ(read_text(at("kept.mp4")), "the user's file");
    EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"clip.mp4", "kept.mp4"}));
  }
}

TEST_F(AnnotatedExport, AnimationFramesAreDrawnOnAndCutInTheSourceFormat) {
  write_bytes(at("flat.gif"), gif_bytes(flat_gif(20, 16, 5)));
  for (const bool follows : {false, true}) {
    std::atomic<int> drawn = 0;
    FrameDrawing drawing = inked_square(drawn);
    drawing.follows_picture = follows;
    drawing.cut = keep_left_half;
    ASSERT_TRUE(export_annotated_animation(at("flat.gif"), at("out.gif"), drawing));
    EXPECT_EQ(drawn, follows ? 5 : 1);
  }
  const DecodedAnimation animation = decoded(at("out.gif"));
  ASSERT_EQ(animation.frames.size(), 5u);
  for (const Raster& frame : animation.frames) {
    EXPECT_EQ(frame.width, 10u);
    EXPECT_EQ(pixel(frame, 6, 6), kInk);
  }
  if (!std::filesystem::exists("/usr/bin/identify")) GTEST_SKIP() << "no ImageMagick";
  const lv_test::ChildRun identify =
      lv_test::run_child({"/usr/bin/identify", "-format", "%m %wx%h|", at("out.gif").string()}, std::chrono::seconds(30));
  EXPECT_EQ(std::string(identify.output.begin(), identify.output.end()),
            "GIF 10x16|GIF 10x16|GIF 10x16|GIF 10x16|GIF 10x16|");
}

}  // namespace
}  // namespace lv_media
