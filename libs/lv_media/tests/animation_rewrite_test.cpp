// Rewriting animations frame by frame and saving rotated or mirrored copies: the timing and looping
// each writer keeps, the refusals before any file is touched, and what a failure leaves behind.

#include <gtest/gtest.h>
#include <webp/demux.h>


#include "animation_samples.hpp"
#include "lv_media/animation.hpp"
#include "lv_media/animation_rewrite.hpp"
#include "lv_test/scratch_dir.hpp"
#include "media_test_support.hpp"
#include "png_chunks.hpp"

namespace lv_media {
namespace {

using lv_media_test::Bytes;
using lv_media_test::flat;
using lv_media_test::pixel;
using lv_media_test::read_bytes;
using lv_media_test::decoded;
using lv_media_test::write_bytes;
using Rgba = std::array<std::uint8_t, 4>;

// An empty needle counts as found in a non-empty haystack, so callers pass the full byte run they
// look for.
bool contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Each test gets a scratch directory of its own. That lets a test list the directory at the end
// and treat any unexpected name as a temporary file left behind.
class AnimationRewriteTest : public ::testing::Test {
 protected:
  std::filesystem::path put(const std::string& name, const Bytes& bytes) {
    const auto path = dir_ / name;
    write_bytes(path, bytes);
    return path;
  }
  lv_test::ScratchDir dir_;
};

TEST_F(AnimationRewriteTest, RotationsOtherThanQuarterTurnsAreRefusedBeforeAnyFileIsOpened) {
  // 360 and 450 are multiples of 90 and are still refused: the accepted turns are 0, 90, 180 and
  // 270, with no reduction modulo 360.
  for (std::uint16_t rotate : {45, 360, 450}) {
    // The source does not exist, so an error about the rotation, and not about a missing file,
    // proves that the angle is checked first.
    auto saved = save_media_transformed(dir_ / "missing.gif", dir_ / "out.gif", {rotate, false});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), "unsupported format: rotation " + std::to_string(rotate));
  }
  EXPECT_TRUE(lv_media_test::names_in(dir_.path()).empty());
}

TEST_F(AnimationRewriteTest, NoTurnAndNoMirrorCopiesAnyFileOverTheDestination) {
  // These bytes are no media at all, and the zero in the middle would cut short a copy that treats
  // them as a C string. Success shows that the identity transform needs no decoding.
  const auto source = put("notes.txt", {'a', 0, 'b'});
  // The old content is one byte longer than the new, so a copy that overwrites without truncating
  // would leave the '!' at the end.
  const auto destination = put("copy.txt", {'o', 'l', 'd', '!'});
  ASSERT_TRUE(save_media_transformed(source, destination, {0, false}));
  EXPECT_EQ(read_bytes(destination), (Bytes{'a', 0, 'b'}));
  EXPECT_EQ(lv_media_test::names_in(dir_.path()).size(), 2u);
}

TEST_F(AnimationRewriteTest, AGifTurnedAQuarterIsUprightLoopsForeverAndKeepsItsDelays) {
  auto spec = lv_media_test::flat_gif(300, 200, 3, 7);
  // A finite count in the source, while the output is expected to carry the endless one: the GIF
  // path does not carry the count over, unlike the WebP path tested below.
  spec.loops = 3;
  // A marker pixel in the top-left corner of every frame; colour 2 is transparent in the last frame.
  for (auto& frame : spec.frames) {
    // The marker white becomes palette index 2, after the black and the frame colour that flat_gif
    // puts at 0 and 1.
    frame.colors.push_back({255, 255, 255});
    frame.indices.assign(300 * 200, 1);
    frame.indices[0] = 2;
  }
  spec.frames[1].disposal = 2;  // cleared, so that the hole in the last frame shows nothing
  // Pixel (1, 0) takes index 0, which the next line makes the transparent one. A clockwise quarter
  // turn sends (x, y) to (199 - y, x), so the hole is expected at (199, 1).
  spec.frames[2].indices[1] = 0;
  spec.frames[2].transparent = 0;
  const auto source = put("wide.gif", lv_media_test::gif_bytes(spec));
  const auto destination = dir_ / "tall.gif";
  ASSERT_TRUE(save_media_transformed(source, destination, {90, false}));

  const Bytes written = read_bytes(destination);
  // After the application name comes a sub-block of 3 bytes: the id 1, then the loop count as two
  // little-endian bytes, where zero means forever.
  const Bytes loop_forever = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0};
  EXPECT_TRUE(contains(written, loop_forever));
  const DecodedAnimation turned = decoded(destination);
  EXPECT_EQ(turned.width, 200u);
  EXPECT_EQ(turned.height, 300u);
  // Seven hundredths of a second in the GIF are 70 ms in the decoded animation.
  EXPECT_EQ(turned.delays, (std::vector<std::uint32_t>{70, 70, 70}));
  ASSERT_EQ(turned.frames.size(), 3u);
  // The top-left corner turns to the top-right; the pixel right of it goes below it.
  EXPECT_EQ(pixel(turned.frames[0], 199, 0), (Rgba{255, 255, 255, 255}));
  // flat_gif gives frame 1 the colour 37, 255 - 11, 5. It must come back exactly, since a picture
  // of so few colours fits in a GIF palette without loss.
  EXPECT_EQ(pixel(turned.frames[1], 0, 0), (Rgba{37, 244, 5, 255}));
  EXPECT_EQ(pixel(turned.frames[2], 199, 1)[3], 0);
  EXPECT_EQ(lv_media_test::names_in(dir_.path()).size(), 2u);
}

TEST_F(AnimationRewriteTest, AGifOfManyColoursIsQuantisedAndKeepsItsTransparentPixels) {
  // 64 x 64 distinct colours, and a transparent hole, in each of two frames.
  Raster picture = flat(64, 64, {0, 0, 0, 255});
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) {
      // Red fixes x and green fixes y, so no colour repeats: 4096 colours against the 256 a GIF
      // palette can hold. The largest value is 63 * 4 = 252, so nothing wraps.
      std::uint8_t* p = &picture.rgba[(y * 64 + x) * 4];
      p[0] = std::uint8_t(x * 4), p[1] = std::uint8_t(y * 4), p[2] = std::uint8_t((x + y) * 2);
    }
  picture.rgba[(10 * 64 + 10) * 4 + 3] = 0;
  const auto source = put("smooth.webp", lv_media_test::webp_bytes(64, 64, {{picture, 100}, {picture, 100}}));
  const auto gif = dir_ / "smooth.gif";
  // The WebP frames go into a GIF through the GIF writer by way of a rewrite of a GIF of that size.
  auto frames = decoded(source).frames;
  // This GIF supplies the format, the canvas size and the frame count; its own pictures are thrown
  // away by the callback, which returns the WebP frame of the same index.
  const auto shape = put("shape.gif", lv_media_test::gif_bytes(lv_media_test::flat_gif(64, 64, 2)));
  ASSERT_TRUE(rewrite_animation(shape, gif, [&](std::uint64_t i, Raster) -> std::expected<Raster, EngineError> {
    return frames[i];
  }));
  const DecodedAnimation back = decoded(gif);
  ASSERT_EQ(back.frames.size(), 2u);
  EXPECT_EQ(pixel(back.frames[1], 10, 10)[3], 0);
  // Pixel (50, 20) was written as red 50 * 4 = 200 and green 20 * 4 = 80. The tolerance of 16
  // leaves room for the palette's rounding.
  const Rgba far = pixel(back.frames[1], 50, 20);
  EXPECT_NEAR(far[0], 200, 16);
  EXPECT_NEAR(far[1], 80, 16);
  EXPECT_EQ(far[3], 255);
}

TEST_F(AnimationRewriteTest, AFailingFrameFunctionStopsTheRewriteAndLeavesTheDestinationAlone) {
  const auto source = put("five.gif", lv_media_test::gif_bytes(lv_media_test::flat_gif(4, 4, 5)));
  const auto destination = put("out.gif", {'o', 'l', 'd'});
  // Records the indices in call order, which shows both that frames arrive in sequence and that
  // frames 3 and 4 are never requested after the failure at 2.
  std::vector<std::uint64_t> seen;
  auto rewritten = rewrite_animation(source, destination, [&](std::uint64_t i, Raster frame) -> std::expected<Raster, EngineError> {
    seen.push_back(i);
    if (i == 2) return std::unexpected(EngineError::encode("the third frame"));
    return frame;
  });
  ASSERT_FALSE(rewritten);
  EXPECT_EQ(rewritten.error().text(), "encode failed: the third frame");
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 1, 2}));
  // Two frames had already been accepted when the error came, so the old bytes survive only if the
  // output is kept apart from the destination until it is complete.
  EXPECT_EQ(read_bytes(destination), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(lv_media_test::names_in(dir_.path()), (std::vector<std::string>{"five.gif", "out.gif"}));
}

TEST_F(AnimationRewriteTest, ApngDelaysAreWrittenAsSecondsWithinSixteenBits) {
  lv_media_test::ApngSpec spec;
  spec.width = 2;
  spec.height = 2;
  spec.frames = {{0, 0, flat(2, 2, {255, 0, 0, 255}), 100, 1}, {0, 0, flat(2, 2, {0, 0, 255, 255}), 1, 30}};
  const auto source = put("slow.png", lv_media_test::apng_bytes(spec));
  const auto destination = dir_ / "slow-flipped.png";
  ASSERT_TRUE(save_media_transformed(source, destination, {0, true}));
  const Bytes written = read_bytes(destination);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> delays;
  // Skips the 8-byte signature, then steps from chunk to chunk: 4 bytes of length, 4 of type, the
  // data and 4 of CRC, hence length + 12. In an fcTL chunk the delay's numerator and denominator
  // lie 20 and 22 bytes into the data, which starts at offset 8, so they are read at 28 and 30.
  for (std::size_t at = 8; at + 12 <= written.size();) {
    const std::uint32_t length = png_chunks::read_32(&written[at]);
    if (std::string_view(reinterpret_cast<const char*>(&written[at + 4]), 4) == "fcTL")
      delays.emplace_back(png_chunks::read_16(&written[at + 28]), png_chunks::read_16(&written[at + 30]));
    at += std::size_t(length) + 12;
  }
  // 100 s is 100000/1 ms, halved until it fits; 1/30 s is 100/3 ms.
  EXPECT_EQ(delays, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{50000, 500}, {100, 3000}}));
  const DecodedAnimation back = decoded(destination);
  // The decoder reports at most 60000 ms here, although the file holds the full 100 s. That is why
  // the stored fractions are checked separately above. 100/3000 s comes back as 33 ms, rounded
  // down.
  EXPECT_EQ(back.delays, (std::vector<std::uint32_t>{60000, 33}));
  EXPECT_EQ(back.frames.size(), 2u);
}

TEST_F(AnimationRewriteTest, WebpKeepsEachFramesDurationAndTheLoopCount) {
  std::vector<lv_media_test::WebpFrameSpec> frames;
  for (int duration : {100, 200, 700}) frames.push_back({flat(6, 4, {200, 10, 10, 255}), duration});
  // The middle frame differs from both neighbours, so no two consecutive frames are equal and
  // could be merged into one with a summed duration.
  frames[1].picture = flat(6, 4, {10, 10, 200, 255});
  const auto source = put("three.webp", lv_media_test::webp_bytes(6, 4, frames, 5));
  const auto destination = dir_ / "three-turned.webp";
  ASSERT_TRUE(save_media_transformed(source, destination, {270, false}));
  const DecodedAnimation back = decoded(destination);
  EXPECT_EQ(back.width, 4u);
  EXPECT_EQ(back.height, 6u);
  EXPECT_EQ(back.delays, (std::vector<std::uint32_t>{100, 200, 700}));
  const Bytes written = read_bytes(destination);
  // WebPData merely points into the buffer, so the bytes must stay alive and unchanged until the
  // demuxer is deleted.
  const WebPData data{written.data(), written.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  ASSERT_NE(demux, nullptr);
  // The count is read from the container itself, as the decoded animation is used here for sizes
  // and delays.
  EXPECT_EQ(WebPDemuxGetI(demux, WEBP_FF_LOOP_COUNT), 5u);
  WebPDemuxDelete(demux);
}

TEST(FfmpegTransformFilters, MirrorFirstThenTheTurn) {
  struct Case {
    MediaTransform transform;
    std::string filters;
  };
  // In ffmpeg, transpose=1 is a quarter turn clockwise and transpose=2 one counter-clockwise,
  // which equals 270 clockwise. A half turn is hflip,vflip, so with the mirror in front hflip
  // appears twice.
  const Case cases[] = {{{180, true}, "hflip,hflip,vflip"},
                        {{0, true}, "hflip"},
                        {{270, false}, "transpose=2"},
                        {{90, false}, "transpose=1"},
                        {{90, true}, "hflip,transpose=1"}};
  for (const Case& c : cases) EXPECT_EQ(ffmpeg_transform_filters(c.transform), c.filters);
}

TEST(TransformPicture, MirrorsThenTurnsClockwise) {
  // 3 x 2: pixels numbered 0 to 5 by their red value, row by row.
  Raster picture = flat(3, 2, {0, 0, 0, 255});
  for (std::uint8_t i = 0; i < 6; ++i) picture.rgba[i * 4] = i;
  const auto reds = [](const Raster& r) {
    std::vector<int> out;
    for (std::size_t i = 0; i < r.rgba.size(); i += 4) out.push_back(r.rgba[i]);
    return out;
  };
  struct Case {
    MediaTransform transform;
    std::uint32_t width;
    std::vector<int> reds;
  };
  // Rows 0 1 2 / 3 4 5 turned by 90 give 3 0 / 4 1 / 5 2. With the mirror first they are 2 1 0 / 5
  // 4 3 and then 5 2 / 4 1 / 3 0; turning first would give 0 3 / 1 4 / 2 5. An angle of 45 returns
  // the picture unchanged here, whereas save_media_transformed refuses it.
  const Case cases[] = {{{90, false}, 2, {3, 0, 4, 1, 5, 2}},  {{180, false}, 3, {5, 4, 3, 2, 1, 0}},
                        {{270, false}, 2, {2, 5, 1, 4, 0, 3}}, {{0, true}, 3, {2, 1, 0, 5, 4, 3}},
                        {{90, true}, 2, {5, 2, 4, 1, 3, 0}},   {{45, false}, 3, {0, 1, 2, 3, 4, 5}}};
  for (const Case& c : cases) {
    const Raster out = transform_picture(c.transform, picture);
    EXPECT_EQ(out.width, c.width) << c.transform.rotate;
    EXPECT_EQ(reds(out), c.reds) << c.transform.rotate << (c.transform.flip ? " flipped" : "");
  }
}

TEST_F(AnimationRewriteTest, VideosTurnThroughFfmpegAndItsFailureLeavesNoTemporaryFile) {
  const auto clip = dir_ / "clip.mkv";
  lv_media_test::make_clip(clip, {.seconds = 0.5, .width = 64, .height = 48});
  const auto turned = dir_ / "turned.mkv";
  ASSERT_TRUE(save_media_transformed(clip, turned, {90, false}));
  const auto stream = lv_media_test::video_stream(turned);
  EXPECT_EQ(stream["width"], 48);
  EXPECT_EQ(stream["height"], 64);
  EXPECT_TRUE(lv_media_test::gstreamer_plays(turned));

  // The fake program lives in a directory of its own, so that the listing of dir_ at the end shows
  // nothing but the clips.
  lv_test::ScratchDir bin;
  lv_media_test::write_fake_ffmpeg(bin.path(), "exit 1");
  lv_media_test::PathOverride path(bin.path().string());
  auto failed = save_media_transformed(clip, dir_ / "again.mkv", {180, true});
  ASSERT_FALSE(failed);
  // The replacement exits with 1 and prints nothing, so the message ends in a plain "failed".
  EXPECT_EQ(failed.error().text(), "encode failed: ffmpeg: failed");
  EXPECT_EQ(lv_media_test::names_in(dir_.path()), (std::vector<std::string>{"clip.mkv", "turned.mkv"}));
}

TEST_F(AnimationRewriteTest, AnMp4TurnedByItsDisplayMatrixStillPlays) {
  const auto clip = dir_ / "clip.mp4";
  lv_media_test::make_clip(clip, {.seconds = 0.5, .width = 64, .height = 48});
  const auto turned = dir_ / "turned.mp4";
  ASSERT_TRUE(save_media_transformed(clip, turned, {270, true}));
  EXPECT_TRUE(lv_media_test::gstreamer_plays(turned));
  // The turn is stored as a property of the stream, so this searches the whole description for the
  // word instead of comparing width and height as the Matroska test does.
  EXPECT_NE(lv_media_test::video_stream(turned).dump().find("rotation"), std::string::npos);
}

TEST_F(AnimationRewriteTest, AFileThatIsNeitherAnimationNorVideoIsNotTurned) {
  // A GIF with a single frame does not count as an animation, even though its extension and its
  // bytes are those of a GIF.
  const auto source = put("still.gif", lv_media_test::gif_bytes(lv_media_test::flat_gif(2, 2, 1)));
  auto saved = save_media_transformed(source, dir_ / "out.gif", {90, false});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().text(), "unsupported format: not an animation or a video");
  // No clip.mov was created, yet the error is about the format and not about a missing file.
  auto rewritten = rewrite_animation(dir_ / "clip.mov", dir_ / "out.mov", [](std::uint64_t, Raster r) -> std::expected<Raster, EngineError> { return r; });
  ASSERT_FALSE(rewritten);
  EXPECT_EQ(rewritten.error().text(), "unsupported format: not an animated GIF, PNG or WebP");
}

}  // namespace
}  // namespace lv_media
