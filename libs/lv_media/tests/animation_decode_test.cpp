// Decoding animations into whole frames: composition by each format's rules, the delays, the one
// reduction for all frames, and the damaged and hostile files that must end in a clear error.

#include <gtest/gtest.h>

#include <chrono>

#include "animation_samples.hpp"
#include "lv_media/animation.hpp"
#include "lv_test/scratch_dir.hpp"

namespace lv_media {
namespace {

using lv_media_test::flat;
using lv_media_test::pixel;
using lv_media_test::write_bytes;

constexpr std::uint64_t kPixelLimit = 4'000'000;
constexpr std::uint64_t kByteLimit = 402'653'184;

using Rgba = std::array<std::uint8_t, 4>;
constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

class AnimationDecodeTest : public ::testing::Test {
 protected:
  std::filesystem::path put(const std::string& name, const lv_media_test::Bytes& bytes) {
    const auto path = dir_ / name;
    write_bytes(path, bytes);
    return path;
  }
  std::expected<DecodedAnimation, EngineError> decode(const std::filesystem::path& path) {
    return decode_animation(path, kPixelLimit, kByteLimit);
  }
  lv_test::ScratchDir dir_;
};

TEST(StoredFrameSize, OneScaleKeepsEveryFrameWithinBothLimits) {
  struct Case {
    std::uint32_t width, height;
    std::uint64_t frames;
    FrameSize stored;
  };
  const Case cases[] = {
      {2000, 2000, 100, {1003, 1003}},     // the byte limit: sqrt(402653184 / 1.6e9) = 0.5017
      {4000, 4000, 2, {2000, 2000}},       // the pixel limit: sqrt(4e6 / 16e6) = 0.5
      {1, 64'000'000, 2, {1, 16'000'000}}, // 0.25 of one pixel rounds to 0 and is raised to 1
      {300, 200, 10, {300, 200}},          // within both: kept as it is
      {0, 0, 1, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stored_frame_size(c.width, c.height, c.frames, kPixelLimit, kByteLimit), c.stored)
        << c.width << "x" << c.height << " x" << c.frames;
}

TEST_F(AnimationDecodeTest, GifFramesAreComposedByTheirDisposal) {
  lv_media_test::GifSpec spec{4, 1, {}, -1};
  // A red screen, then a blue pixel at x=1 drawn and cleared, then a blue pixel at x=2 drawn and taken
  // back to what was before, then a frame that only shows what is left.
  lv_media_test::GifFrameSpec red{0, 0, 4, 1, {{0, 0, 0}, {255, 0, 0}}, {}, 10, 1, -1};
  lv_media_test::GifFrameSpec cleared{1, 0, 1, 1, {{0, 0, 0}, {0, 0, 255}}, {}, 10, 2, -1};
  lv_media_test::GifFrameSpec restored{2, 0, 1, 1, {{0, 0, 0}, {0, 0, 255}}, {}, 10, 3, -1};
  lv_media_test::GifFrameSpec see_through{0, 0, 1, 1, {{0, 0, 0}, {0, 0, 255}}, {0}, 10, 1, 0};
  spec.frames = {red, cleared, restored, see_through};
  auto animation = decode(put("a.gif", lv_media_test::gif_bytes(spec)));
  ASSERT_TRUE(animation) << animation.error().text();
  ASSERT_EQ(animation->frames.size(), 4u);
  const auto row = [&](std::size_t frame) {
    std::vector<Rgba> out;
    for (std::uint32_t x = 0; x < 4; ++x) out.push_back(pixel(animation->frames[frame], x, 0));
    return out;
  };
  EXPECT_EQ(row(0), (std::vector<Rgba>{kRed, kRed, kRed, kRed}));
  EXPECT_EQ(row(1), (std::vector<Rgba>{kRed, kBlue, kRed, kRed}));
  EXPECT_EQ(row(2), (std::vector<Rgba>{kRed, kClear, kBlue, kRed}));
  EXPECT_EQ(row(3), (std::vector<Rgba>{kRed, kClear, kRed, kRed}));
}

TEST_F(AnimationDecodeTest, GifDelaysBecomeMillisecondsWithShortOnesShownForATenth) {
  auto spec = lv_media_test::flat_gif(2, 2, 5);
  const int hundredths[] = {0, 1, 2, 11, 65535};
  for (int i = 0; i < 5; ++i) spec.frames[std::size_t(i)].delay = hundredths[i];
  auto animation = decode(put("delays.gif", lv_media_test::gif_bytes(spec)));
  ASSERT_TRUE(animation) << animation.error().text();
  EXPECT_EQ(animation->delays, (std::vector<std::uint32_t>{100, 100, 20, 110, 60000}));
}

TEST_F(AnimationDecodeTest, FramesOverTheByteLimitAreAllReducedAlike) {
  auto animation = decode_animation(put("big.gif", lv_media_test::gif_bytes(lv_media_test::flat_gif(200, 100, 10))),
                                    kPixelLimit, 200 * 100 * 4 * 10 / 4);
  ASSERT_TRUE(animation) << animation.error().text();
  EXPECT_EQ(animation->width, 200u);
  EXPECT_EQ(animation->height, 100u);
  EXPECT_EQ(animation->frame_width, 100u);
  EXPECT_EQ(animation->frame_height, 50u);
  for (const Raster& frame : animation->frames) {
    EXPECT_EQ(frame.width, 100u);
    EXPECT_EQ(frame.rgba.size(), 100u * 50 * 4);
  }
  EXPECT_EQ(pixel(animation->frames[1], 50, 25), (Rgba{37, 244, 5, 255}));
}

TEST_F(AnimationDecodeTest, GifWithADamagedThirdFrameFails) {
  auto bytes = lv_media_test::gif_bytes(lv_media_test::flat_gif(8, 8, 3));
  const auto path = put("bad.gif", bytes);
  // The last frame's LZW data cut in the middle, and then a file that stops there.
  for (std::size_t cut : {std::size_t(8), std::size_t(3)}) {
    write_bytes(path, lv_media_test::Bytes(bytes.begin(), bytes.end() - long(cut)));
    auto animation = decode(path);
    ASSERT_FALSE(animation);
    EXPECT_EQ(animation.error().text().rfind("decode failed: gif: ", 0), 0u) << animation.error().text();
  }
}

TEST_F(AnimationDecodeTest, StillPicturesAndOtherFilesAreNotAnimations) {
  const auto one_frame = put("still.gif", lv_media_test::gif_bytes(lv_media_test::flat_gif(2, 2, 1)));
  const auto text = put("notes.txt", {'h', 'i'});
  const auto video = put("clip.mp4", {0, 0, 0, 0});
  for (const auto& path : {one_frame, text, video, dir_ / "missing.png"}) {
    auto animation = decode(path);
    ASSERT_FALSE(animation) << path;
    EXPECT_EQ(animation.error().text(), "unsupported format: not an animated GIF, PNG or WebP");
  }
}

TEST_F(AnimationDecodeTest, HostileGifsAreRefusedOrReadWithinBounds) {
  // A screen of 65535 x 65535 (16 GiB of RGBA) around one pixel: not decoded to find out what it is.
  lv_media_test::GifSpec huge{65535, 65535, {lv_media_test::GifFrameSpec{}, lv_media_test::GifFrameSpec{}}, -1};
  auto refused = decode(put("huge.gif", lv_media_test::gif_bytes(huge)));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "unsupported format: not an animated GIF, PNG or WebP");

  // A frame that starts inside the screen and reaches far past it, and one wholly outside.
  lv_media_test::GifSpec outside{4, 4, {}, -1};
  outside.frames.push_back({2, 2, 300, 300, {{0, 0, 0}, {255, 0, 0}}, {}, 10, 0, -1});
  outside.frames.push_back({100, 100, 2, 2, {{0, 0, 0}, {0, 0, 255}}, {}, 10, 0, -1});
  auto clipped = decode(put("outside.gif", lv_media_test::gif_bytes(outside)));
  ASSERT_TRUE(clipped) << clipped.error().text();
  EXPECT_EQ(pixel(clipped->frames[0], 1, 1), kClear);
  EXPECT_EQ(pixel(clipped->frames[0], 3, 3), kRed);
  EXPECT_EQ(clipped->frames[1].rgba, clipped->frames[0].rgba);

  // 100,000 frames of one pixel: the most there may be, read in bounded time.
  const auto started = std::chrono::steady_clock::now();
  auto many = decode(put("many.gif", lv_media_test::gif_bytes(lv_media_test::flat_gif(1, 1, 100'000, 4))));
  ASSERT_TRUE(many) << many.error().text();
  EXPECT_EQ(many->frames.size(), 100'000u);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  auto too_many = decode(put("more.gif", lv_media_test::gif_bytes(lv_media_test::flat_gif(1, 1, 100'001, 4))));
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().text(), "decode failed: more than 100000 frames");
}

TEST_F(AnimationDecodeTest, ApngFramesAreBlendedAndDisposed) {
  lv_media_test::ApngSpec spec;
  spec.width = 2;
  spec.height = 1;
  spec.default_is_first_frame = false;  // the default picture is not shown
  // Red over the whole canvas; a half-transparent blue blended over the left pixel, then cleared; the
  // right pixel replaced by clear pixels (source), then put back as it was.
  spec.frames.push_back({0, 0, flat(2, 1, kRed), 1, 100, 0, 0});
  spec.frames.push_back({0, 0, flat(1, 1, {0, 0, 255, 128}), 3, 200, 1, 1});
  spec.frames.push_back({1, 0, flat(1, 1, kClear), 100, 0, 2, 0});
  spec.frames.push_back({0, 0, flat(1, 1, {0, 0, 0, 0}), 1, 1, 0, 1});
  auto animation = decode(put("a.png", lv_media_test::apng_bytes(spec)));
  ASSERT_TRUE(animation) << animation.error().text();
  ASSERT_EQ(animation->frames.size(), 4u);
  EXPECT_EQ(pixel(animation->frames[0], 0, 0), kRed);
  EXPECT_EQ(pixel(animation->frames[1], 0, 0), (Rgba{127, 0, 128, 255}));
  EXPECT_EQ(pixel(animation->frames[2], 0, 0), kClear);
  EXPECT_EQ(pixel(animation->frames[2], 1, 0), kClear);
  EXPECT_EQ(pixel(animation->frames[3], 1, 0), kRed);
  // 1/100 s is shorter than 11 ms; 3/200 s is 15 ms; 100 hundredths (a denominator of 0) one second.
  EXPECT_EQ(animation->delays, (std::vector<std::uint32_t>{100, 15, 1000, 1000}));
}

TEST_F(AnimationDecodeTest, ApngWithRepeatedSequenceNumbersOrAFrameOffTheCanvasFails) {
  lv_media_test::ApngSpec repeated;
  repeated.width = repeated.height = 2;
  repeated.frames = {{0, 0, flat(2, 2, kRed)}, {0, 0, flat(2, 2, kBlue)}};
  repeated.sequence = {0, 1, 1};
  auto animation = decode(put("repeat.png", lv_media_test::apng_bytes(repeated)));
  ASSERT_FALSE(animation);
  EXPECT_EQ(animation.error().text(), "decode failed: png: chunk sequence numbers out of order");

  lv_media_test::ApngSpec off = repeated;
  off.sequence.clear();
  off.frames[1].left = 1;
  animation = decode(put("off.png", lv_media_test::apng_bytes(off)));
  ASSERT_FALSE(animation);
  EXPECT_EQ(animation.error().text(), "decode failed: png: a frame lies outside the canvas");
}

TEST_F(AnimationDecodeTest, WebpDelaysComeFromTheEndTimes) {
  std::vector<lv_media_test::WebpFrameSpec> frames;
  for (int duration : {0, 50, 5, 70000}) frames.push_back({flat(3, 2, kBlue), duration});
  frames[1].picture = flat(3, 2, kRed);
  auto animation = decode(put("a.webp", lv_media_test::webp_bytes(3, 2, frames)));
  ASSERT_TRUE(animation) << animation.error().text();
  // Ends at 0, 50, 55 and 70,055 ms.
  EXPECT_EQ(animation->delays, (std::vector<std::uint32_t>{100, 50, 100, 60000}));
  EXPECT_EQ(pixel(animation->frames[1], 2, 1), kRed);
}

TEST_F(AnimationDecodeTest, WebpWhoseFramesDisagreeWithItsCanvasFails) {
  auto bytes = lv_media_test::webp_bytes(8, 8, {{flat(8, 8, kRed), 100}, {flat(8, 8, kBlue), 100}});
  bytes[24] = 3;  // the canvas width in the extended header, less one: 4 pixels, narrower than the frames
  auto animation = decode(put("wide.webp", bytes));
  ASSERT_FALSE(animation);
  EXPECT_EQ(animation.error().text(), "decode failed: null_decoder");
}

}  // namespace
}  // namespace lv_media
