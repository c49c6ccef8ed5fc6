/*
 * Checks the small rules that need no movie: how a temporary file is named after its destination,
 * how a picture is cut to even size, and how a final error differs from a declined job. The tests
 * share no state and can run in any order.
 */
#include "lv_media/video_contract.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace lv_media {
namespace {

TEST(TmpPath, IsAHiddenSiblingEndingInTheDestinationsExtension) {
  // The extension is repeated at the end, and mp4 stands in where there is none; a name like
  // .hidden counts as having none. A name with bytes that are not UTF-8 is replaced as a whole by
  // "video".
  const struct {
    const char* destination;
    const char* temporary;
  } cases[] = {
      {"/Movies/clip.mov", "/Movies/.clip.mov.lv-tmp.mov"},
      {"/Movies/clip", "/Movies/.clip.lv-tmp.mp4"},
      {"/Movies/a.b.webm", "/Movies/.a.b.webm.lv-tmp.webm"},
      {"/Movies/.hidden", "/Movies/..hidden.lv-tmp.mp4"},
      {"clip.MP4", ".clip.MP4.lv-tmp.MP4"},
      {"/Movies/bad\xff.m\xfev", "/Movies/.video.lv-tmp.mp4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tmp_path(c.destination), std::filesystem::path(c.temporary)) << c.destination;
}

Raster numbered(std::uint32_t width, std::uint32_t height) {
  Raster raster{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  for (std::size_t i = 0; i < raster.rgba.size(); ++i) raster.rgba[i] = std::uint8_t(i * 7);
  return raster;
}

TEST(TrimEven, DropsTheLastOddColumnAndRowKeepingTheTopLeftPixels) {
  // A picture with a side of one pixel is left whole, even where its other side is odd.
  const struct {
    std::uint32_t width, height, even_width, even_height;
  } cases[] = {
      {1921, 1081, 1920, 1080},
      {1920, 1081, 1920, 1080},
      {1921, 1080, 1920, 1080},
      {1920, 1080, 1920, 1080},
      {1, 3, 1, 3},
      {3, 1, 3, 1},
      {3, 3, 2, 2},
  };
  for (const auto& c : cases) {
    const Raster source = numbered(c.width, c.height);
    const Raster even = trim_even(source);
    ASSERT_EQ(even.width, c.even_width);
    ASSERT_EQ(even.height, c.even_height);
    ASSERT_TRUE(even.holds_its_pixels());
    for (std::uint32_t y : {0u, even.height - 1}) {
      for (std::uint32_t x : {0u, even.width - 1}) {
        // The two pictures have different row lengths. For 3x3 cut to 2x2, the pixel at (1, 1)
        // starts at byte (2 + 1) * 4 = 12 in the result but at (3 + 1) * 4 = 16 in the source.
        const std::size_t at = (std::size_t(y) * even.width + x) * 4;
        const std::size_t from = (std::size_t(y) * source.width + x) * 4;
        ASSERT_EQ(0, std::memcmp(&even.rgba[at], &source.rgba[from], 4)) << c.width << "x" << c.height;
      }
    }
  }
}

TEST(Fail, TellsAFinalErrorFromADeclinedJob) {
  const Fail final_error = Fail::final_error(EngineError::decode("broken"));
  const Fail declined = Fail::declined("no track");
  // The kind is asserted before the content is read, since error() belongs to a final Fail and
  // message() to a declined one.
  ASSERT_TRUE(final_error.is_final());
  EXPECT_EQ(final_error.error().text(), "decode failed: broken");
  ASSERT_FALSE(declined.is_final());
  EXPECT_EQ(declined.message(), "no track");
}

}  // namespace
}  // namespace lv_media
