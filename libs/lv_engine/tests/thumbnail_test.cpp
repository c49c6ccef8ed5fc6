#include "lv_engine/thumbnail.hpp"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "lv_engine/shrink.hpp"
#include "encode/size_probe.hpp"
#include "lv_engine/decode.hpp"
#include "lv_engine/decode_routes.hpp"
#include "lv_engine/encode.hpp"
#include "test_pictures.hpp"

namespace lv_engine::encode {
namespace {

using test::Bytes;
const std::filesystem::path kFixtures(LV_FIXTURES_DIR);

Raster opaque(std::uint32_t width, std::uint32_t height) { return test::gradient(width, height); }

TEST(Thumbnail, SizesAndFormats) {
  Raster with_alpha = test::gradient(100, 50, 200);
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::uint32_t max_side, width, height;
    std::string_view mime;
  };
  const Case cases[] = {
      {"4000x3000 jpeg", test::write_temp("big.jpg", test::jpeg_bytes(opaque(4000, 3000))), 256, 256, 192,
       "image/jpeg"},
      {"small png with alpha", test::write_temp("alpha.png", test::png_bytes(with_alpha)), 256, 100, 50,
       "image/png"},
      {"one row", test::write_temp("row.png", test::png_bytes(opaque(10000, 1), {.color_type = 2})), 256, 256,
       1, "image/jpeg"},
      {"max side 0", test::write_temp("square.jpg", test::jpeg_bytes(opaque(40, 40))), 0, 1, 1, "image/jpeg"},
      {"jpeg not a multiple of 8", test::write_temp("odd.jpg", test::jpeg_bytes(opaque(1001, 999))), 100, 100,
       100, "image/jpeg"},
      {"svg", kFixtures / "svg" / "use-simple-case.svg", 64, 64, 64, "image/png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto thumb = thumbnail(c.path, c.max_side);
    ASSERT_TRUE(thumb) << thumb.error().text();
    EXPECT_EQ(thumb->mime, c.mime);
    EXPECT_EQ(thumb->width, c.width);
    EXPECT_EQ(thumb->height, c.height);
    const Raster back = test::decoded(thumb->bytes);
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
  }
  // Not resampled when it already fits.
  auto kept = thumbnail(test::write_temp("kept.png", test::png_bytes(with_alpha)), 256);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(test::decoded(kept->bytes).rgba == with_alpha.rgba);
}

// A JPEG decoded straight at a fraction of its size gives the same thumbnail as the full picture
// reduced by area, within the loss of the thumbnail's own JPEG encoding.
TEST(Thumbnail, ReducedJpegDecodeMatchesTheFullPictureReduced) {
  const Raster source = test::gradient(2400, 1600);
  const auto path = test::write_temp("gradient.jpg", test::jpeg_bytes(source));
  auto full = decode_file(path, {});
  ASSERT_TRUE(full);
  auto thumb = thumbnail(path, 300);
  ASSERT_TRUE(thumb) << thumb.error().text();
  EXPECT_LT(test::mean_difference(test::decoded(thumb->bytes), reduce_by_area(full->raster, 300, 200)), 3.0);
}

// Every EXIF orientation of the same photograph gives the same upright thumbnail.
TEST(Thumbnail, ExifPicturesComeOutUpright) {
  auto upright = thumbnail(kFixtures / "jpeg-exif" / "Landscape_1.jpg", 256);
  ASSERT_TRUE(upright) << upright.error().text();
  const Raster reference = test::decoded(upright->bytes);
  for (int orientation = 2; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    auto thumb =
        thumbnail(kFixtures / "jpeg-exif" / ("Landscape_" + std::to_string(orientation) + ".jpg"), 256);
    ASSERT_TRUE(thumb) << thumb.error().text();
    ASSERT_EQ(thumb->width, 256u);
    ASSERT_EQ(thumb->height, 171u);
    const Raster back = test::decoded(thumb->bytes);
    ASSERT_EQ(back.rgba.size(), reference.rgba.size());
    double difference = 0;
    for (std::size_t i = 0; i < back.rgba.size(); ++i)
      difference += std::abs(int(back.rgba[i]) - reference.rgba[i]);
    EXPECT_LT(difference / back.rgba.size(), 8.0);
  }
}

TEST(Thumbnail, AlphaDoesNotBleedTheColourOfTransparentPixels) {
  // Red where visible; the invisible half is green underneath.
  Raster source = test::gradient(64, 64);
  for (std::size_t i = 0; i < source.rgba.size(); i += 4) {
    const bool visible = i / 4 % 64 % 2 == 0;
    source.rgba[i] = visible ? 255 : 0, source.rgba[i + 1] = visible ? 0 : 255, source.rgba[i + 2] = 0;
    source.rgba[i + 3] = visible ? 255 : 0;
  }
  const Raster small = resize_with_alpha(source, 16, 16);
  for (std::size_t i = 0; i < small.rgba.size(); i += 4) {
    EXPECT_EQ(small.rgba[i], 255);
    EXPECT_EQ(small.rgba[i + 1], 0);
    EXPECT_GT(small.rgba[i + 3], 100);
    EXPECT_LT(small.rgba[i + 3], 155);
  }
}

TEST(Thumbnail, AreaReductionAveragesEverySourcePixelOnce) {
  // Columns alternate 0 and 255, rows 0 and 90: each 2x2 block averages to (128, 45, ...).
  Raster source{6, 4, {}};
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 6; ++x)
      source.rgba.insert(source.rgba.end(),
                         {std::uint8_t(x % 2 ? 255 : 0), std::uint8_t(y % 2 ? 90 : 0), 7, 255});
  const Raster small = reduce_by_area(source, 3, 2);
  ASSERT_EQ(small.rgba.size(), 3u * 2 * 4);
  for (std::size_t i = 0; i < small.rgba.size(); i += 4) {
    EXPECT_EQ(small.rgba[i], 128);
    EXPECT_EQ(small.rgba[i + 1], 45);
    EXPECT_EQ(small.rgba[i + 2], 7);
  }
}

TEST(Thumbnail, RoutedPicturesFollowTheirSourceAlpha) {
  set_video_poster_reader(
      [](const std::filesystem::path&, const DecodeSettings&) -> std::expected<Raster, EngineError> {
        return test::gradient(640, 480);
      });
  auto video = thumbnail(test::write_temp("clip.mp4", Bytes(16, 0)), 256);
  set_video_poster_reader(nullptr);
  ASSERT_TRUE(video) << video.error().text();
  EXPECT_EQ(video->mime, "image/jpeg");
  EXPECT_EQ(video->width, 256u);
  EXPECT_EQ(video->height, 192u);
}

TEST(Thumbnail, FailuresOfTheDecodeAreReturned) {
  auto missing = thumbnail(test::write_temp("gone.png", {}).parent_path() / "does-not-exist.png", 256);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::holds_alternative<EngineError::Io>(missing.error().value()));

  // Above the pixel limit: refused after the lock, from the header alone.
  const Bytes huge = test::with_png_size(test::png_bytes(test::gradient(4, 4)), 20000, 20000);
  auto too_large = thumbnail(test::write_temp("huge.png", huge), 256);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().text(), "image too large: 20000x20000 exceeds 268435456 pixels");
}

// A 24-bit BMP header that promises a picture but holds no pixels: the decode fails at once, before
// any pixel memory exists, once it runs.
Bytes bmp_header_only(std::int32_t width, std::int32_t height) {
  return test::bmp_bytes({.width = width, .height = height});
}

TEST(Thumbnail, OnlyPicturesAboveTheHugeSizeWaitForEachOther) {
  const auto huge = test::write_temp("10000x8000.bmp", bmp_header_only(10000, 8000));
  const auto large = test::write_temp("8000x8000.bmp", bmp_header_only(8000, 8000));

  std::unique_lock<std::mutex> other_huge_thumbnail(HUGE_DECODE);
  // 64,000,000 pixels: goes ahead while the lock is taken.
  auto not_waiting = std::async(std::launch::async, [&] { return thumbnail(large, 256); });
  ASSERT_EQ(not_waiting.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_FALSE(not_waiting.get());
  // 80,000,000 pixels: waits for the lock.
  auto waiting = std::async(std::launch::async, [&] { return thumbnail(huge, 256); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  other_huge_thumbnail.unlock();
  auto result = waiting.get();
  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<EngineError::Decode>(result.error().value())) << result.error().text();
}

TEST(Thumbnail, TheHugeLockIsTakenOnlyAbove67108864Pixels) {
  // Each picture is a header only, so its decode fails at once; what matters is whether it first
  // waits for another huge thumbnail. A zero side has no pixels and never waits.
  struct Case {
    std::uint32_t width, height;
    bool waits;
    std::string_view error;  // empty: any decode failure
  };
  const Case cases[] = {
      {8192, 8192, false, ""},                                                          // exactly the limit
      {13'421'773, 5, true, ""},                                                        // one pixel above
      {65'536, 65'536, true, "image too large: 65536x65536 exceeds 268435456 pixels"},  // 2^32 pixels
      {0, 100'000, false, "image too large: 0x100000 exceeds 268435456 pixels"},
      {100'000, 0, false, "image too large: 100000x0 exceeds 268435456 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const auto path = test::write_temp("header-only.bmp", bmp_header_only(c.width, c.height));
    // Declared before the lock, so that a failing check releases the lock before waiting for the task.
    std::future<std::expected<Thumbnail, EngineError>> made;
    std::unique_lock<std::mutex> other_huge_thumbnail(HUGE_DECODE);
    made = std::async(std::launch::async, [&] { return thumbnail(path, 256); });
    if (c.waits) {
      EXPECT_EQ(made.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    } else {
      EXPECT_EQ(made.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }
    other_huge_thumbnail.unlock();
    const auto result = made.get();
    ASSERT_FALSE(result);
    if (c.error.empty()) {
      EXPECT_TRUE(std::holds_alternative<EngineError::Decode>(result.error().value()))
          << result.error().text();
    } else {
      EXPECT_EQ(result.error().text(), c.error);
    }
  }
}

// The quantisation tables libjpeg writes for `quality`, as they appear in a file's DQT segments.
Bytes quantisation_tables(const Bytes& jpeg) {
  Bytes tables;
  for (std::size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA;) {
    const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
    if (jpeg[at + 1] == 0xDB)
      tables.insert(tables.end(), jpeg.begin() + at + 4, jpeg.begin() + at + 2 + length);
    at += 2 + length;
  }
  return tables;
}

Bytes tables_at_quality(int quality) {
  const Bytes rgb(8 * 8 * 3, 128);
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  EXPECT_EQ(tjCompress2(handle, rgb.data(), 8, 0, 8, TJPF_RGB, &out, &size, TJSAMP_444, quality, 0), 0);
  const Bytes jpeg(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  return quantisation_tables(jpeg);
}

TEST(Thumbnail, OpaquePicturesAreJpegOfQuality80) {
  const auto path = test::write_temp("opaque.png", test::png_bytes(opaque(300, 200), {.color_type = 2}));
  auto thumb = thumbnail(path, 256);
  ASSERT_TRUE(thumb) << thumb.error().text();
  ASSERT_EQ(thumb->mime, "image/jpeg");
  const Bytes tables = quantisation_tables(thumb->bytes);
  EXPECT_EQ(tables.size(), 2u * 65);  // luminance and chrominance, 8-bit entries
  EXPECT_EQ(tables, tables_at_quality(80));
  // Neighbouring qualities write other tables, so the comparison tells them apart.
  EXPECT_NE(tables, tables_at_quality(79));
  EXPECT_NE(tables, tables_at_quality(81));
}

// The lock follows the content, as the decode does: a huge picture under another format's name waits
// its turn, and so does any picture whose size cannot be told before decoding it.
TEST(Thumbnail, TheHugeLockGoesByContentAndTakesTheUnknown) {
  Bytes noise(300);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i * 37 + 11);
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'/>";
  struct Case {
    const char* name;  // the file's name tells what it holds only where it says so
    Bytes file;
    bool waits;
  };
  const Case cases[] = {
      {"bmp-16384x16384.png", bmp_header_only(16384, 16384), true},
      {"png-20000x20000.bmp", test::with_png_size(test::png_bytes(test::gradient(4, 4)), 20000, 20000), true},
      {"noise.png", noise, true},
      {"clip.mov", Bytes(16, 0), true},
      {"png-4x4.jpg", test::png_bytes(test::gradient(4, 4)), false},
      {"bmp-8000x8000.gif", bmp_header_only(8000, 8000), false},
      {"drawing.svg", Bytes(svg.begin(), svg.end()), false},
  };

  std::unique_lock<std::mutex> other_huge_thumbnail(HUGE_DECODE);
  // Every thumbnail is kept until the lock is let go: one that wrongly waits for it must not be
  // waited for while the lock is still held.
  std::vector<std::future<std::expected<Thumbnail, EngineError>>> started;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = test::write_temp(c.name, c.file);
    started.push_back(std::async(std::launch::async, [path] { return thumbnail(path, 64); }));
    if (c.waits) {
      EXPECT_EQ(started.back().wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    } else {
      EXPECT_EQ(started.back().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
  }
  other_huge_thumbnail.unlock();
  for (std::size_t i = 0; i < started.size(); ++i) {
    if (cases[i].waits) {
      EXPECT_FALSE(started[i].get()) << cases[i].name << " is refused once it runs";
    }
  }
}

// Files larger than the prefix the probe reads: their size is known from the header where the header
// is at the start, and unknown (so the lock is taken) where the header lies at the end.
TEST(Thumbnail, TheSizeProbeReadsOnlyTheStartOfLargeFiles) {
  Raster noise{900, 700, Bytes(std::size_t{900} * 700 * 4)};
  std::uint32_t state = 99;
  for (auto& byte : noise.rgba) byte = std::uint8_t((state = state * 1103515245u + 12345u) >> 16);
  struct Case {
    const char* name;
    ExportFormat format;
    std::optional<Size> size;
  };
  const Case cases[] = {
      {"large.png", {ExportKind::Png, 0}, Size{900, 700}},
      {"large.jpg", {ExportKind::Jpeg, 100}, Size{900, 700}},
      {"large.bmp", {ExportKind::Bmp, 0}, Size{900, 700}},
      {"large.webp", {ExportKind::WebpLossless, 0}, Size{900, 700}},
      {"directory-at-the-end.tif", {ExportKind::Tiff, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto encoded = encode_with_mime(noise, c.format);
    ASSERT_TRUE(encoded) << encoded.error().text();
    ASSERT_GT(encoded->bytes.size(), 1u << 20);
    const auto path = test::write_temp(c.name, encoded->bytes);
    auto file = lv_base::RegularFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(probe_size(*file, path), c.size);
  }
}

}  // namespace
}  // namespace lv_engine::encode
