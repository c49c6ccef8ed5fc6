// The parts of the video operations that need no movie: argument checks, the crop box and the blend.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "lv_media/video.hpp"

namespace lv_media {
namespace {

TEST(CropRect, IsValidOnlyInsideThePicture) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The right edge may pass 1 by a rounding error: 0.5 + 0.50005 = 1.00005 is accepted, while 1.01
  // and 1.1 are not. Negative zero equals zero and so counts as inside. Comparisons with NaN are
  // false, so a check written as a list of reasons to refuse could let it through.
  const struct {
    CropRect rect;
    bool valid;
  } cases[] = {
      {{0, 0, 1, 1}, true},      {{0.5, 0, 0.50005, 1}, true}, {{-0.0, -0.0, 1, 1}, true},
      {{0.5, 0, 0.6, 1}, false}, {{0, 0.5, 1, 0.6}, false},    {{0, 0, 0, 1}, false},
      {{0, 0, -0.1, 1}, false},  {{0, 0, 1, 0}, false},        {{-0.01, 0, 0.5, 0.5}, false},
      {{0, 0, 1.01, 1}, false},  {{nan, 0, 0.5, 0.5}, false},  {{0, 0, inf, 1}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(crop_rect_is_valid(c.rect), c.valid)
        << c.rect.x << " " << c.rect.y << " " << c.rect.width << " " << c.rect.height;
}

// Stores each pixel's own position in its bytes, low byte first: x in the first two, y in the last
// two. Column 998 becomes 230, 3, since 3 * 256 + 230 = 998. A cropped picture thus tells where it
// was taken from.
Raster coordinates(std::uint32_t width, std::uint32_t height) {
  Raster raster{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &raster.rgba[(std::size_t(y) * width + x) * 4];
      p[0] = std::uint8_t(x), p[1] = std::uint8_t(x >> 8), p[2] = std::uint8_t(y),
      p[3] = std::uint8_t(y >> 8);
    }
  }
  return raster;
}

TEST(CropInner, TakesTheRoundedBoxHeldInsideTheFrame) {
  // In the first row the box starts at column 999 and is one pixel wide. The width is raised to 2,
  // which would pass the edge at 1000, so the left side moves back to 998. The last row does the
  // same in both directions: 9 becomes 8.
  const struct {
    CropRect rect;
    std::uint32_t frame_width, frame_height, left, top, width, height;
  } cases[] = {
      {{0.999, 0, 0.001, 1}, 1000, 10, 998, 0, 2, 10},
      {{0, 0, 1, 1}, 64, 48, 0, 0, 64, 48},
      {{0.5, 0.5, 0.5, 0.5}, 64, 48, 32, 24, 32, 24},
      {{0.25, 0.1, 0.5, 0.5}, 10, 10, 3, 1, 5, 5},  // 2.5 and 0.5 away from zero
      {{0, 0, 0.0001, 0.0001}, 100, 100, 0, 0, 2, 2},
      {{0.9, 0.9, 0.1001, 0.1001}, 10, 10, 8, 8, 2, 2},
  };
  for (const auto& c : cases) {
    const Raster frame = coordinates(c.frame_width, c.frame_height);
    const auto part = crop_inner(c.rect, frame);
    ASSERT_TRUE(part);
    ASSERT_EQ(part->width, c.width);
    ASSERT_EQ(part->height, c.height);
    const std::uint8_t* first = &part->rgba[0];
    const std::uint8_t* last = &part->rgba[part->rgba.size() - 4];
    // The shift binds tighter than the bitwise or, so this joins low and high byte into the column
    // again. The first pixel gives the left and top edges, the last one the right and bottom
    // edges: 998 + 2 - 1 = 999.
    EXPECT_EQ(first[0] | first[1] << 8, int(c.left));
    EXPECT_EQ(first[2] | first[3] << 8, int(c.top));
    EXPECT_EQ(last[0] | last[1] << 8, int(c.left + c.width - 1));
    EXPECT_EQ(last[2] | last[3] << 8, int(c.top + c.height - 1));
  }
}

// Even the full box is refused when one side of the frame is a single pixel, because the smallest
// part is 2x2.
TEST(CropInner, RefusesAFrameWithoutRoomForTwoByTwo) {
  for (auto [w, h] : {std::pair{1u, 10u}, std::pair{10u, 1u}}) {
    const auto part = crop_inner({0, 0, 1, 1}, coordinates(w, h));
    ASSERT_FALSE(part);
    EXPECT_EQ(part.error().text(), "unsupported format: the video is too small to crop");
  }
}

Raster filled(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> pixel) {
  Raster raster{width, height, {}};
  // rgba is still empty when the loop starts and grows inside it, so the bound has to come from
  // width and height.
  for (std::uint64_t i = 0; i < raster.pixel_count(); ++i)
    raster.rgba.insert(raster.rgba.end(), pixel.begin(), pixel.end());
  return raster;
}

TEST(BlendOver, FollowsTheFormulaForEveryKindOfPixel) {
  using Pixel = std::array<std::uint8_t, 4>;
  // In the last row each alpha is 128 / 255 = 0.502. Together they cover 0.502 + 0.502 * 0.498 =
  // 0.752, which is 192. Red is 255 * 0.502 / 0.752 = 170, and blue is 255 * 0.250 / 0.752 = 85.
  const struct {
    Pixel base, overlay, expected;
  } cases[] = {
      {{10, 20, 30, 200}, {200, 100, 50, 0}, {10, 20, 30, 200}},      // transparent overlay
      {{10, 20, 30, 200}, {200, 100, 50, 255}, {200, 100, 50, 255}},  // opaque overlay
      {{0, 100, 255, 255}, {255, 0, 100, 128}, {128, 50, 177, 255}},  // weighted mean over opaque
      {{0, 0, 0, 0}, {255, 0, 100, 128}, {255, 0, 100, 128}},         // over nothing: the overlay
      {{0, 0, 255, 128}, {255, 0, 0, 128}, {170, 0, 85, 192}},        // both half covered
  };
  for (const auto& c : cases) {
    Raster base = filled(1, 1, c.base);
    blend_over(base, filled(1, 1, c.overlay));
    EXPECT_EQ((Pixel{base.rgba[0], base.rgba[1], base.rgba[2], base.rgba[3]}), c.expected);
  }
}

TEST(BlendOver, ChangesOnlyTheAreaBothCover) {
  Raster base = filled(3, 2, {0, 0, 0, 255});
  // The overlay is narrower and taller than the base. They share 2x2 pixels, so column 2 stays
  // black and the overlay's rows 2 to 4 have nowhere to go.
  blend_over(base, filled(2, 5, {9, 9, 9, 255}));
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 3; ++x)
      EXPECT_EQ(base.rgba[(y * 3 + x) * 4], x < 2 ? 9 : 0) << x << "," << y;
  Raster wide = filled(4, 1, {1, 1, 1, 255});
  // An overlay without pixels must leave the base as it was.
  blend_over(wide, Raster{0, 0, {}});
  EXPECT_EQ(wide.rgba, filled(4, 1, {1, 1, 1, 255}).rgba);
}

// The name alone decides, so a path that does not exist is accepted. ".mov" is refused because
// std::filesystem sees a hidden file without an extension there.
TEST(IsAnnotatableVideo, TakesOnlyMp4M4vAndMovByName) {
  for (const char* yes : {"a.mp4", "a.MOV", "b/c.m4V", "/no/such/file.mov"})
    EXPECT_TRUE(is_annotatable_video(yes)) << yes;
  for (const char* no : {"a.mp4v", "a.webm", "a.mkv", "a.3gp", "mp4", ".mov", "a.m\xff"})
    EXPECT_FALSE(is_annotatable_video(no)) << no;
}

TEST(ForceFfmpeg, IsTheWordFfmpegInAnyCase) {
  // The whole value must match: a trailing space is not trimmed, and an empty value counts like an
  // unset one. The null row stands for the unset variable. Because the value changes between
  // calls, force_ffmpeg() must not remember an earlier answer.
  const struct {
    const char* value;
    bool forced;
  } cases[] = {{"ffmpeg", true},        {"FFMPEG", true}, {"FFmpeg", true}, {"ffmpeg ", false},
               {"avfoundation", false}, {"", false},      {nullptr, false}};
  for (const auto& c : cases) {
    if (c.value)
      ::setenv("LV_VIDEO_BACKEND", c.value, 1);
    else
      ::unsetenv("LV_VIDEO_BACKEND");
    EXPECT_EQ(force_ffmpeg(), c.forced) << (c.value ? c.value : "unset");
  }
  ::unsetenv("LV_VIDEO_BACKEND");
}

}  // namespace
}  // namespace lv_media
