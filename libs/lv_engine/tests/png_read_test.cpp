#include "lv_engine/png_read.hpp"

#include <gtest/gtest.h>

#include "test_pictures.hpp"

namespace lv_engine {
namespace {

TEST(PngReader, PixelsComeAsStoredWithoutOrientation) {
  const Raster stored = test::gradient(5, 3, 200);
  const test::Bytes png = test::png_bytes(stored, {.exif = test::exif_with_orientation(6)});
  auto reader = PngReader::open(png);
  ASSERT_TRUE(reader) << reader.error().text();
  EXPECT_EQ(reader->width(), 5u);
  EXPECT_EQ(reader->height(), 3u);
  auto pixels = reader->read_pixels();
  ASSERT_TRUE(pixels) << pixels.error().text();
  EXPECT_EQ(pixels->width, 5u);
  EXPECT_EQ(pixels->height, 3u);
  EXPECT_EQ(pixels->rgba, stored.rgba);
}

TEST(PngReader, TheHeaderIsReadWithoutThePixels) {
  // A header promising 60000 x 60000 over a file of a few bytes: the size is there to refuse.
  const test::Bytes lying = test::with_png_size(test::png_bytes(test::gradient(4, 4)), 60000, 60000);
  auto reader = PngReader::open(lying);
  ASSERT_TRUE(reader) << reader.error().text();
  EXPECT_EQ(reader->width(), 60000u);
  EXPECT_EQ(reader->height(), 60000u);

  auto not_png = PngReader::open(test::jpeg_bytes(test::gradient(4, 4)));
  ASSERT_FALSE(not_png);
  EXPECT_TRUE(not_png.error().text().starts_with("decode failed: png: ")) << not_png.error().text();
}

}  // namespace
}  // namespace lv_engine
