// Real-world pictures from elsewhere: every one either decodes to a consistent raster or fails with
// a clean error, also when cut short; a few are checked for their exact size and orientation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "lv_engine/decode.hpp"
#include "test_pictures.hpp"

namespace lv_engine {
namespace {

const std::filesystem::path kFixtures(LV_FIXTURES_DIR);

std::vector<std::filesystem::path> picture_fixtures() {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"jpeg-exif", "png", "gif", "webp", "tiff", "bmp", "svg"})
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures / folder))
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

void expect_consistent(const std::expected<DecodedPicture, EngineError>& decoded) {
  if (!decoded) {
    EXPECT_FALSE(decoded.error().text().empty());
    return;
  }
  const Raster& r = decoded->raster;
  EXPECT_GT(r.width, 0u);
  EXPECT_GT(r.height, 0u);
  EXPECT_EQ(r.rgba.size(), std::size_t{r.width} * r.height * 4);
}

TEST(Fixtures, EveryFileDecodesOrFailsCleanly) {
  const auto files = picture_fixtures();
  ASSERT_GT(files.size(), 150u);
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    expect_consistent(decode_file(path, {}));
  }
}

// The fuzzing entry point over every fixture cut at several lengths: lying sizes, missing pixel data
// and broken structures must give an error or a consistent raster, never a crash or a hang.
TEST(Fixtures, TruncatedCopiesNeverCrash) {
  for (const auto& path : picture_fixtures()) {
    SCOPED_TRACE(path.filename().string());
    const test::Bytes bytes = test::read_bytes(path);
    const std::size_t n = bytes.size();
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{16},
                               std::size_t{33}, std::size_t{100}, n / 3, n / 2, n - n / 10, n - 1}) {
      if (length > n) continue;
      SCOPED_TRACE(length);
      expect_consistent(decode_bytes(std::span(bytes).first(length), {}));
    }
  }
}

struct Expected {
  const char* file;
  std::uint32_t width, height;
  std::uint8_t orientation;
  const char* format;
};

TEST(Fixtures, SizesAndOrientations) {
  const Expected cases[] = {
      {"jpeg-exif/Landscape_0.jpg", 1800, 1200, 1, "jpeg"},
      {"jpeg-exif/Landscape_1.jpg", 1800, 1200, 1, "jpeg"},
      {"jpeg-exif/Landscape_2.jpg", 1800, 1200, 2, "jpeg"},
      {"jpeg-exif/Landscape_3.jpg", 1800, 1200, 3, "jpeg"},
      {"jpeg-exif/Landscape_4.jpg", 1800, 1200, 4, "jpeg"},
      {"jpeg-exif/Landscape_5.jpg", 1800, 1200, 5, "jpeg"},
      {"jpeg-exif/Landscape_6.jpg", 1800, 1200, 6, "jpeg"},
      {"jpeg-exif/Landscape_7.jpg", 1800, 1200, 7, "jpeg"},
      {"jpeg-exif/Landscape_8.jpg", 1800, 1200, 8, "jpeg"},
      {"jpeg-exif/hopper_orientation_6.jpg", 128, 128, 6, "jpeg"},
      {"jpeg-exif/pil_sample_cmyk.jpg", 100, 100, 1, "jpeg"},
      {"tiff/g4_orientation_6.tif", 590, 88, 6, "tiff"},
      {"webp/hopper_orientation_6.webp", 128, 128, 6, "webp"},
      {"webp/iss634.webp", 245, 245, 1, "webp"},
      {"gif/iss634.gif", 245, 245, 1, "gif"},
      {"tiff/multipage.tiff", 10, 10, 1, "tiff"},
      {"bmp/pal8topdown.bmp", 127, 64, 1, "bmp"},
      {"png/basn3p04.png", 32, 32, 1, "png"},
      {"svg/conform-viewers-01-t.svgz", 2048, 1536, 1, "svg"},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.file);
    auto decoded = decode_file(kFixtures / c.file, {});
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->raster.width, c.width);
    EXPECT_EQ(decoded->raster.height, c.height);
    EXPECT_EQ(decoded->source.exif_orientation, c.orientation);
    EXPECT_EQ(decoded->source.format, c.format);
  }
}

// Each labelled photo reads upright once its tag is applied: all eight match the untagged one except
// for the printed number.
TEST(Fixtures, TaggedPhotosComeOutUpright) {
  auto upright = decode_file(kFixtures / "jpeg-exif/Landscape_1.jpg", {});
  ASSERT_TRUE(upright);
  for (int value = 2; value <= 8; ++value) {
    SCOPED_TRACE(value);
    auto decoded = decode_file(kFixtures / ("jpeg-exif/Landscape_" + std::to_string(value) + ".jpg"), {});
    ASSERT_TRUE(decoded);
    EXPECT_LT(test::mean_difference(decoded->raster, upright->raster), 6.0);
  }
}

// The BMP suite's good files all show the same picture; the 24-bit one is the reference.
TEST(Fixtures, BmpVariantsShowTheSamePicture) {
  auto reference = decode_file(kFixtures / "bmp/rgb24.bmp", {});
  ASSERT_TRUE(reference);
  for (const char* file : {"rgb32.bmp", "rgb32bf.bmp", "rgb16-565.bmp", "pal8.bmp", "pal8rle.bmp",
                           "pal8os2.bmp", "pal8v4.bmp", "pal8v5.bmp", "pal8topdown.bmp", "rgba32.bmp"}) {
    SCOPED_TRACE(file);
    auto decoded = decode_file(kFixtures / "bmp" / file, {});
    ASSERT_TRUE(decoded) << decoded.error().text();
    ASSERT_EQ(decoded->raster.width, reference->raster.width);
    ASSERT_EQ(decoded->raster.height, reference->raster.height);
    EXPECT_LT(test::mean_difference(decoded->raster, reference->raster), 12.0);
  }
  // Sixteen colours cannot match the reference; the run-length copy must match the plain one.
  auto pal4 = decode_file(kFixtures / "bmp/pal4.bmp", {});
  auto pal4rle = decode_file(kFixtures / "bmp/pal4rle.bmp", {});
  ASSERT_TRUE(pal4 && pal4rle);
  EXPECT_EQ(pal4->raster.rgba, pal4rle->raster.rgba);
}

// The suite's run-length picture that skips pixels is the full one with holes: what it paints matches
// the full picture, and what it skips is transparent.
TEST(Fixtures, BmpRunLengthSkipsShowThrough) {
  auto full = decode_file(kFixtures / "bmp/pal8rle.bmp", {});
  auto skipping = decode_file(kFixtures / "bmp/pal8rletrns.bmp", {});
  ASSERT_TRUE(full && skipping);
  EXPECT_FALSE(full->source.has_alpha);
  EXPECT_TRUE(skipping->source.has_alpha);
  const auto& a = full->raster.rgba;
  const auto& b = skipping->raster.rgba;
  ASSERT_EQ(a.size(), b.size());
  std::size_t skipped = 0;
  for (std::size_t i = 0; i < b.size(); i += 4) {
    if (b[i + 3] == 0) {
      ++skipped;
      continue;
    }
    ASSERT_TRUE(std::equal(&a[i], &a[i + 4], &b[i])) << "pixel " << i / 4;
  }
  EXPECT_EQ(skipped, 416u);  // counted by walking the file's codes by hand
}

}  // namespace
}  // namespace lv_engine
