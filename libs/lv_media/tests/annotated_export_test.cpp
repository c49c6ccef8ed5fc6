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
  // The closure keeps a reference to the counter, so the counter must outlive the drawing. The
  // picture must be at least 12 pixels each way, as the square is painted without a bounds check.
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
std::expected<PixelBox, std::string> keep_left_half(std::uint32_t width, std::uint32_t height) {
  // Computed from the size passed in, so the 64-pixel clip is cut to 32 and the 20-pixel GIF to
  // 10.
  return PixelBox{0, 0, width / 2, height};
}

// The frame shown at `seconds` as RGBA, as the ffmpeg program decodes it.
Bytes exported_frame_at(const std::filesystem::path& path, double seconds) {
  // The frame arrives on standard output as bare RGBA without a header, so its length must be
  // exactly width x height x 4; callers check that before they index into it.
  const lv_test::ChildRun run = lv_test::run_child(
      {real_ffmpeg().string(), "-nostdin", "-loglevel", "error", "-ss", std::to_string(seconds), "-i",
       path.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"},
      std::chrono::seconds(30));
  EXPECT_EQ(run.exit_code, 0) << path;
  return Bytes(run.output.begin(), run.output.end());
}

// Every file of a test lies in one scratch directory, so a listing of it shows whether an export
// left anything extra.
class AnnotatedExport : public ::testing::Test {
 protected:
  std::filesystem::path at(const std::string& name) const { return scratch_.path() / name; }
  lv_test::ScratchDir scratch_;
};

TEST_F(AnnotatedExport, DrawingFollowsThePictureOnlyWhenAsked) {
  // One second at 10 frames a second gives ten frames, the number that the count of drawings is
  // compared with.
  make_clip(at("clip.mp4"), {.seconds = 1, .width = 64, .height = 48, .fps = 10});
  for (const bool follows : {false, true}) {
    std::atomic<int> drawn = 0;
    FrameDrawing drawing = inked_square(drawn);
    drawing.follows_picture = follows;
    drawing.crop = keep_left_half;
    const auto out = at(follows ? "followed.mp4" : "overlaid.mp4");
    ASSERT_TRUE(export_annotated_video(at("clip.mp4"), out, drawing, [](float) { return true; }));
    // A drawing that follows the picture is made anew for each of the ten frames; otherwise one
    // drawing is made and laid over all of them.
    EXPECT_EQ(drawn, follows ? 10 : 1);
    const auto video = video_stream(out);
    EXPECT_EQ(video["width"], 32);
    EXPECT_EQ(video["height"], 48);
    // The start and a moment near the end, so that an overlay which covers just the first frame
    // would be noticed.
    for (const double seconds : {0.0, 0.85}) {
      const Bytes frame = exported_frame_at(out, seconds);
      ASSERT_EQ(frame.size(), 32u * 48 * 4);
      // Pixel (8, 8) is well inside the square, which covers 4 to 11 both ways. The row length is
      // 32, the width after the cut, and the cut starts at the left edge, so the square has not
      // moved.
      const std::size_t inside = (std::size_t(8) * 32 + 8) * 4;
      // Bounds instead of equality, because video compression and the conversion to and from RGB
      // shift the colours a little.
      EXPECT_GT(frame[inside], 220) << seconds;
      EXPECT_LT(frame[inside + 1], 40) << seconds;
    }
  }
}

TEST_F(AnnotatedExport, FailuresAndStopsLeaveTheDestinationAsItWas) {
  make_clip(at("clip.mp4"), {.seconds = 1, .width = 64, .height = 48, .fps = 10});
  // The destination exists beforehand with content that is no video, so even a partial write would
  // show.
  write_bytes(at("kept.mp4"), text("the user's file"));
  std::atomic<int> drawn = 0;
  FrameDrawing failing_draw = inked_square(drawn);
  failing_draw.draw = [](Raster&) -> std::expected<void, std::string> { return std::unexpected("no ink"); };
  FrameDrawing failing_cut = inked_square(drawn);
  failing_cut.crop = [](std::uint32_t, std::uint32_t) -> std::expected<PixelBox, std::string> {
    return std::unexpected("crop is empty");
  };
  FrameDrawing lying_cut = inked_square(drawn);
  lying_cut.crop = [](std::uint32_t width, std::uint32_t height) -> std::expected<PixelBox, std::string> {
    // Starting at 2 and keeping the full 64 pixels, the box ends at 66, two past the right edge.
    return PixelBox{2, 0, width, height};
  };
  FrameDrawing lying_draw = inked_square(drawn);
  lying_draw.draw = [](Raster& picture) -> std::expected<void, std::string> {
    // Changes the stated width alone, so the picture no longer has the size of the frame it is to
    // be laid over.
    picture.width += 2;
    return {};
  };
  const FrameDrawing plain = inked_square(drawn);
  const auto go_on = [](float) { return true; };
  // The last frame's report comes before the whole file does: stopping there still writes nothing.
  const auto stop_at_last = [](float fraction) { return fraction < 0.95f; };
  const struct {
    // A reference to one of the drawings above, so those must stay in scope for as long as the
    // cases are used.
    const FrameDrawing& drawing;
    ProgressFunction progress;
    std::string error;
  } cases[] = {
      {failing_draw, go_on, "encode failed: no ink"},
      {failing_cut, go_on, "encode failed: crop is empty"},
      {lying_cut, go_on, "encode failed: the cut lies outside the frame"},
      {lying_draw, go_on, "encode failed: overlay size mismatch"},
      {plain, stop_at_last, "unsupported format: cancelled"},
  };
  for (const auto& c : cases) {
    // All cases share one destination, so each must leave it intact for the next one to start from
    // the same state.
    auto exported = export_annotated_video(at("clip.mp4"), at("kept.mp4"), c.drawing, c.progress);
    ASSERT_FALSE(exported) << c.error;
    // A stop by the progress function is returned as an error like the others, with its own text,
    // and not as a success without a file.
    EXPECT_EQ(exported.error().text(), c.error);
    EXPECT_EQ(read_text(at("kept.mp4")), "the user's file");
    EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"clip.mp4", "kept.mp4"}));
  }
}

TEST_F(AnnotatedExport, AnimationFramesAreDrawnOnAndCutInTheSourceFormat) {
  write_bytes(at("flat.gif"), gif_bytes(flat_gif(20, 16, 5)));
  // Both rounds write out.gif, so the second export also replaces an existing file. The checks
  // after the loop look at that second one, in which every frame was drawn on separately.
  for (const bool follows : {false, true}) {
    std::atomic<int> drawn = 0;
    FrameDrawing drawing = inked_square(drawn);
    drawing.follows_picture = follows;
    drawing.crop = keep_left_half;
    ASSERT_TRUE(export_annotated_animation(at("flat.gif"), at("out.gif"), drawing));
    EXPECT_EQ(drawn, follows ? 5 : 1);
  }
  const DecodedAnimation animation = decoded(at("out.gif"));
  ASSERT_EQ(animation.frames.size(), 5u);
  for (const Raster& frame : animation.frames) {
    EXPECT_EQ(frame.width, 10u);
    // Exact equality holds here, unlike in the video test: a flat colour and the red ink fit
    // easily in a GIF palette.
    EXPECT_EQ(pixel(frame, 6, 6), kInk);
  }
  // Skipping comes last, so the checks above have run even on a machine without this program.
  if (!std::filesystem::exists("/usr/bin/identify")) GTEST_SKIP() << "no ImageMagick";
  const lv_test::ChildRun identify =
      lv_test::run_child({"/usr/bin/identify", "-format", "%m %wx%h|", at("out.gif").string()}, std::chrono::seconds(30));
  // An independent reader must find five frames, each reported at the cut size of 10x16, which
  // also confirms that the source format was kept.
  EXPECT_EQ(std::string(identify.output.begin(), identify.output.end()),
            "GIF 10x16|GIF 10x16|GIF 10x16|GIF 10x16|GIF 10x16|");
}

TEST_F(AnnotatedExport, AGifKeepsItsOwnColoursOutsideTheDrawing) {
  // A test picture of some 150 colours a frame: with the soft band's blends, far more than 256.
  ASSERT_EQ(lv_test::run_child({real_ffmpeg().string(), "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                "testsrc2=size=96x64:rate=10", "-frames:v", "4", at("clip.gif").string()},
                               std::chrono::seconds(30))
                .exit_code,
            0);
  // An opaque red square, and a blue band across the picture whose alpha rises from left to right.
  const auto in_square = [](std::uint32_t x, std::uint32_t y) { return x >= 4 && x < 20 && y >= 4 && y < 20; };
  // The band starts at row 30, below the square's last row 19, so no pixel belongs to both.
  const auto in_band = [](std::uint32_t, std::uint32_t y) { return y >= 30 && y < 50; };
  FrameDrawing drawing;
  drawing.draw = [&](Raster& picture) -> std::expected<void, std::string> {
    for (std::uint32_t y = 0; y < picture.height; ++y)
      for (std::uint32_t x = 0; x < picture.width; ++x) {
        std::uint8_t* p = &picture.rgba[(std::size_t(y) * picture.width + x) * 4];
        if (in_square(x, y)) std::copy(kInk.begin(), kInk.end(), p);
        if (in_band(x, y)) {
          // The alpha runs from 20 at the left to 20 + 95 * 2 = 210 at the right, so it fits a
          // byte and no pixel of the band is fully opaque or fully clear.
          const std::array<std::uint8_t, 4> blue{0, 40, 250, std::uint8_t(20 + x * 2)};
          std::copy(blue.begin(), blue.end(), p);
        }
      }
    return {};
  };
  // Both offsets are non-zero and differ, so a cut that ignores or swaps them would misplace the
  // pixels. The box lies inside the 96x64 source, ending at column 83 and row 62.
  const PixelBox box{3, 2, 80, 60};
  drawing.crop = [&](std::uint32_t, std::uint32_t) -> std::expected<PixelBox, std::string> { return box; };
  ASSERT_TRUE(export_annotated_animation(at("clip.gif"), at("out.gif"), drawing));

  const DecodedAnimation source = decoded(at("clip.gif")), out = decoded(at("out.gif"));
  ASSERT_EQ(out.frames.size(), source.frames.size());
  for (std::size_t i = 0; i < out.frames.size(); ++i) {
    const Raster& frame = out.frames[i];
    ASSERT_EQ(frame.width, box.width);
    double band_difference = 0;
    int band_pixels = 0;
    for (std::uint32_t y = 0; y < frame.height; ++y)
      for (std::uint32_t x = 0; x < frame.width; ++x) {
        // Back to source coordinates: the square, the band and the source frame are all described
        // before the cut, so output pixel (0, 0) is compared with (3, 2).
        const std::uint32_t sx = x + box.x, sy = y + box.y;
        auto expected = pixel(source.frames[i], sx, sy);
        if (in_square(sx, sy)) expected = kInk;
        if (!in_band(sx, sy)) {
          // Outside the band the match must be exact, so the colours added by the blends may not
          // push the source's own colours out of the palette.
          ASSERT_EQ(pixel(frame, x, y), expected) << "frame " << i << " at " << x << "," << y;
          continue;
        }
        // The band's blends take the nearest colour the palette has room for.
        const std::uint8_t alpha = std::uint8_t(20 + sx * 2);
        for (int c = 0; c < 3; ++c) {
          const std::array<int, 3> blue{0, 40, 250};
          // Ordinary blending with straight alpha. At source column 3 the alpha is 26, so a source
          // red of 100 becomes 100 * 229 / 255, about 89.8.
          const double blended = (blue[c] * alpha + expected[c] * (255 - alpha)) / 255.0;
          band_difference += std::abs(pixel(frame, x, y)[c] - blended);
        }
        // One for each colour channel, so the quotient below is the mean difference per channel.
        band_pixels += 3;
      }
    // The limit is on the average over the frame's band, 80 x 20 pixels after the cut, so single
    // pixels may lie further from their exact blend.
    EXPECT_LT(band_difference / band_pixels, 4) << "frame " << i;
  }
}

}  // namespace
}  // namespace lv_media
