// Export size estimates: the exact BMP size, the sample size, the scaling, the one-slot cache, and
// the estimates of each path against the files an export writes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "documents/drag_folder.hpp"
#include "documents/export_estimate.hpp"
#include "documents/flat_export.hpp"
#include "lv_base/private_temp.hpp"
#include "lv_engine/encode.hpp"
#include "pictures_in_store.hpp"

namespace lv_app_lib::documents {
namespace {

namespace fs = std::filesystem;

// Checks how the size of an export is foretold without writing the full file. A BMP's size is
// plain arithmetic; other flat formats are encoded from a rendering reduced to about a million
// pixels, and the result is scaled up by the pixel ratio; OpenRaster is measured whole. The
// reduced rendering waits in a cache of one slot, under a key that leaves the format out, so
// changing the format does not render again. The tests go from the separate steps to the full
// estimate, and compare several estimates with files that the real export writes.
TEST(BmpEstimate, HeaderAndPaddedRows) {
  // A row holds 3 bytes a pixel, padded to a multiple of 4, after a header of 54 bytes. For 101
  // pixels that is 303, padded to 304, and 304 × 50 + 54 = 15,254.
  EXPECT_EQ(bmp_bytes(101, 50), 15'254u);
  EXPECT_EQ(bmp_bytes(120, 100), 36'054u);
  EXPECT_EQ(bmp_bytes(1, 1), 58u);
  EXPECT_EQ(bmp_bytes(4, 2), 54u + 2 * 12);
}

TEST(SampleSize, AboutAMillionPixels) {
  // Both sides shrink by the square root of 1,000,000 over the pixel count. For 4000 × 3000 that
  // is about 0.2887, giving 1154.7 and 866.03, which round to 1155 × 866. Since the sides are
  // rounded separately, the 4,000,000 × 1 strip keeps a height of 1 and ends at two million
  // pixels, above the target.
  const struct {
    std::uint32_t width, height, sample_width, sample_height;
  } cases[] = {
      {4000, 3000, 1155, 866},      {1000, 1000, 1000, 1000},  // not more than a million: kept
      {1001, 1000, 1000, 1000},      {4000000, 1, 2000000, 1},  // 0.5 rounds away from zero
      {100000, 100000, 1000, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(sample_size(c.width, c.height), (CanvasSize{c.sample_width, c.sample_height}));
  }
}

TEST(ScaleUp, ByThePixelRatioToTheFormatsExponent) {
  // 1,000,230 is 1155 × 866, the sample of a 12-million-pixel picture. The ratio is about 12, but
  // the exponent of 0.9 makes 1000 bytes into about 9,360 and not 11,997.
  EXPECT_EQ(scale_up(1000, 12'000'000, 1'000'230, 0.9),
            static_cast<std::uint64_t>(std::llround(1000 * std::pow(12'000'000.0 / 1'000'230, 0.9))));
  EXPECT_EQ(scale_up(1000, 4'000'000, 1'000'000, 1.0), 4000u);
  EXPECT_EQ(scale_up(777, 100, 100, 0.9), 777u);  // not reduced
  // A sample of zero pixels gives the size back unchanged, with no division by zero.
  EXPECT_EQ(scale_up(777, 100, 0, 0.9), 777u);
  EXPECT_EQ(scale_up(~std::uint64_t{0}, ~std::uint64_t{0}, 1, 1.0), ~std::uint64_t{0});  // saturates
}

class Estimates : public ::testing::Test {
 protected:
  // Takes the options as JSON and reads them with the same reader type the options have, so a test
  // can state just the fields it needs. A doc of 0 selects the fixture's own 101 × 50 picture.
  std::expected<std::uint64_t, CmdError> estimate(
      const std::string& json_options, std::span<const lv_annotate::model::Annotation> annotations = {},
      std::optional<lv_annotate::model::Rect> crop = std::nullopt, std::optional<Padding> pad = std::nullopt,
      std::uint64_t doc = 0) {
    ExportOptions options;
    auto parsed = lv_base::json::parse_strict(json_options);
    EXPECT_TRUE(parsed && read_json(*parsed, options));
    return estimate_impl(state, cache, doc == 0 ? doc_id : doc, annotations, crop, options, pad);
  }

  AppState state{1u << 30};
  SampleCache cache;
  // Must follow state, which its initialiser fills.
  std::uint64_t doc_id = testing::store_picture(state, testing::gradient(101, 50));
  testing::ScratchDir dir;
};

TEST_F(Estimates, BmpIsExactWithoutRendering) {
  EXPECT_EQ(estimate(R"({"format":"bmp"})"), 15'254u);
  const std::uint64_t square = testing::store_picture(state, testing::gradient(100, 100));
  // The two paddings of 10 widen the picture from 100 to 120 and leave the height at 100: 360 ×
  // 100 + 54 = 36,054.
  EXPECT_EQ(estimate(R"({"format":"bmp"})", {}, std::nullopt, Padding{10, 0, 10, 0}, square), 36'054u);
  // The crop runs from 10 to 30.5, and the half-covered last column counts as a whole one, hence
  // 21.
  EXPECT_EQ(estimate(R"({"format":"bmp"})", {}, lv_annotate::model::Rect{10, 10, 20.5, 5}), bmp_bytes(21, 5));

  EXPECT_EQ(estimate(R"({"format":"bmp"})", {}, std::nullopt, std::nullopt, doc_id + 100).error(),
            (CmdError{ErrorCode::not_found, "image is not open"}));
  EXPECT_EQ(estimate(R"({"format":"bmp"})", {}, lv_annotate::model::Rect{200, 0, 5, 5}).error(),
            CmdError::invalid("crop is empty or outside the image"));
  EXPECT_EQ(estimate(R"({"format":"bmp"})", {}, std::nullopt, Padding{0, 0, 20000, 20000}).error().code,
            ErrorCode::too_large);
}

TEST_F(Estimates, SmallPicturesEstimateTheExactEncodedSize) {
  const fs::path png = dir / "out.png";
  ASSERT_TRUE(export_impl(state, doc_id, {}, png.string(), std::nullopt, std::nullopt, std::nullopt));
  // 5,050 pixels are far below a million, so the sample is the picture itself and nothing is
  // scaled; the estimate equals the file to the byte.
  EXPECT_EQ(estimate(R"({"format":"png"})"), fs::file_size(png));
  EXPECT_EQ(estimate(R"({"format":"jpeg","quality":0})").error(),
            CmdError::invalid("quality must be between 1 and 100"));
}

TEST_F(Estimates, OneRenderServesEveryFormatOfTheSameState) {
  int renders = 0;
  Rendered flat{testing::gradient_rgba(40, 30), 40, 30, {}, 0};
  // Stands in for the costly rendering and counts its runs, so a hit in the cache shows as an
  // unchanged count.
  const SampleCache::Render counting = [&]() -> std::expected<Rendered, CmdError> {
    ++renders;
    return flat;
  };
  ASSERT_TRUE(cache.sample(1, counting));
  auto again = cache.sample(1, counting);
  ASSERT_TRUE(again);
  EXPECT_EQ(renders, 1);
  EXPECT_EQ((*again)->full_pixels, 1200u);
  ASSERT_TRUE(cache.sample(2, counting));  // another state replaces the slot
  ASSERT_TRUE(cache.sample(1, counting));
  // One run for key 1, one for key 2 and one more for key 1, which the second had pushed out of
  // the single slot.
  EXPECT_EQ(renders, 3);

  const SampleCache::Render failing = []() -> std::expected<Rendered, CmdError> {
    return std::unexpected(CmdError::invalid("no"));
  };
  EXPECT_FALSE(cache.sample(3, failing));
  ASSERT_TRUE(cache.sample(1, counting));  // the failure emptied the slot
  // A failure is not kept as an answer, but it does cost the earlier sample: key 1, held until
  // then, must be rendered a fourth time.
  EXPECT_EQ(renders, 4);
}

TEST_F(Estimates, TheKeyLeavesTheFormatOutAndTakesEverythingElseIn) {
  const auto none = testing::annotations("[]");
  const auto boxed = testing::annotations("[" + testing::red_box(1, 1, 5, 5) + "]");
  const std::uint64_t key = sample_key(7, none, std::nullopt, std::nullopt, CanvasSize{101, 50});
  // Padding of zero on all sides draws the same picture as no padding, so the two must share a
  // key; otherwise the same pixels would be rendered twice.
  EXPECT_EQ(sample_key(7, none, std::nullopt, Padding{}, CanvasSize{101, 50}), key);
  EXPECT_NE(sample_key(8, none, std::nullopt, std::nullopt, CanvasSize{101, 50}), key);
  EXPECT_NE(sample_key(7, boxed, std::nullopt, std::nullopt, CanvasSize{101, 50}), key);
  EXPECT_NE(sample_key(7, none, lv_annotate::model::Rect{0, 0, 5, 5}, std::nullopt, CanvasSize{101, 50}),
            key);
  EXPECT_NE(sample_key(7, none, std::nullopt, Padding{0, 1, 0, 0}, CanvasSize{101, 50}), key);
  EXPECT_NE(sample_key(7, none, std::nullopt, std::nullopt, CanvasSize{100, 50}), key);
  // A missing canvas size is a state of its own and must not share a key with a given size.
  EXPECT_NE(sample_key(7, none, std::nullopt, std::nullopt, std::nullopt), key);
}

TEST_F(Estimates, LargePicturesAreSampled) {
  // 3,000,000 pixels sample to the same size as 4000 × 3000 do, at a quarter of the test's cost.
  const std::uint64_t big = testing::store_picture(state, testing::gradient(2000, 1500));
  auto jpeg = estimate(R"({"format":"jpeg","quality":80})", {}, std::nullopt, std::nullopt, big);
  ASSERT_TRUE(jpeg);
  const SampleCache::Render no_render = []() -> std::expected<Rendered, CmdError> {
    return std::unexpected(CmdError::invalid("rendered again"));
  };
  // The estimate above must have filled the slot under exactly this key. On a miss the function
  // that refuses to render would run, and its message would show in the failure.
  auto reduced =
      cache.sample(sample_key(big, {}, std::nullopt, std::nullopt, CanvasSize{2000, 1500}), no_render);
  ASSERT_TRUE(reduced) << reduced.error().message;
  const lv_engine::Raster& sample = (*reduced)->sample;
  EXPECT_EQ(sample.width, 1155u);
  EXPECT_EQ(sample.height, 866u);
  EXPECT_EQ((*reduced)->full_pixels, 3'000'000u);
  auto encoded = lv_engine::encode::encode(sample, {lv_engine::encode::ExportKind::Jpeg, 80});
  ASSERT_TRUE(encoded);
  // Rebuilds the estimate from its parts: the encoded sample scaled by 3,000,000 over 1,000,230.
  // JPEG uses the exponent 1.0, and the palette PNG below uses 0.9.
  EXPECT_EQ(*jpeg, scale_up(encoded->size(), 3'000'000, 1155 * 866, 1.0));

  // The palette is learnt from the share of the sample that the full picture's encode learns from.
  const lv_engine::encode::ExportFormat palette{lv_engine::encode::ExportKind::PngPalette, 90};
  auto palette_png = estimate(R"({"format":"png","compress":true})", {}, std::nullopt, std::nullopt, big);
  auto encoded_palette = lv_engine::encode::encode_sample(sample, palette, 3'000'000);
  ASSERT_TRUE(palette_png && encoded_palette);
  EXPECT_EQ(*palette_png, scale_up(encoded_palette->size(), 3'000'000, 1155 * 866, 0.9));
}

// A desktop screenshot: flat window backgrounds, title bars, lines of antialiased text-like marks, a
// grid of coloured icons and a gradient banner: more than 256 colours, most of them in flat runs.
lv_engine::Raster screenshot_like(std::uint32_t width, std::uint32_t height) {
  // Filling with 255 makes every pixel opaque; the loop writes the three colour bytes and leaves
  // alpha alone.
  lv_engine::Raster picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &picture.rgba[(std::size_t{y} * width + x) * 4];
      std::uint8_t r = 236, g = 236, b = 240;          // desktop
      const std::uint32_t wx = x % 1000, wy = y % 750;  // one window per 1000 x 750 tile
      if (wx >= 40 && wx < 960 && wy >= 40 && wy < 710) {
        if (wy < 80) {
          r = 52, g = 56, b = 64;  // title bar
        } else if (wy < 160) {
          // The sums stay within a byte: red runs from 48 to 231, green from 160 to 199 and blue
          // from 231 down to 140.
          r = std::uint8_t(40 + wx / 5), g = std::uint8_t(120 + wy / 2), b = std::uint8_t(235 - wx / 10);
        } else if (wx < 220) {
          const std::uint32_t icon = (wy / 40) * 4 + wx / 45;
          // The products wrap at 256, which scatters neighbouring icons over the colour range:
          // icon 20 becomes 36, 148, 108.
          r = std::uint8_t(icon * 53), g = std::uint8_t(icon * 97), b = std::uint8_t(icon * 31);
        } else {
          r = g = b = 255;  // page, with lines of glyphs whose outer columns are grey
          const std::uint32_t line = (wy - 160) % 24, column = (wx - 220) % 9;
          // Marks fill 12 of a line's 24 rows and 6 of 9 columns. The remainder by 11 leaves gaps,
          // so the lines do not repeat one even pattern.
          if (line >= 6 && line < 18 && column < 6 && (wx / 9 * 7 + wy / 24 * 3) % 11 != 0)
            r = g = b = column == 0 || column == 5 ? 150 : 30;
        }
      }
      p[0] = r, p[1] = g, p[2] = b;
    }
  return picture;
}

// A photograph: smooth colour fields under grain, so nearly every pixel differs from its neighbours.
lv_engine::Raster photo_like(std::uint32_t width, std::uint32_t height) {
  lv_engine::Raster picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255)};
  // A fixed seed gives the same grain in every run, so the measured ratio does not vary between
  // runs.
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &picture.rgba[(std::size_t{y} * width + x) * 4];
      const double u = double(x) / width, v = double(y) / height;
      const double field[3] = {120 + 90 * std::sin(6 * u + 2 * v), 110 + 80 * std::cos(5 * v - 3 * u),
                               100 + 70 * std::sin(4 * (u + v))};
      for (int c = 0; c < 3; ++c) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte of the generator's state, whose low bits repeat sooner, is mapped from 0 to
        // 255 onto -8 to +8.
        const double grain = double(seed >> 24) / 255.0 * 16 - 8;
        // Even with the grain the fields stay between 22 and 218, so the clamp does not flatten
        // any area into one value.
        p[c] = static_cast<std::uint8_t>(std::clamp(field[c] + grain, 0.0, 255.0));
      }
    }
  return picture;
}

struct PalettePicture {
  const char* name;
  // A function and not a finished picture, so the pixels are made when the test runs and not when
  // it is registered.
  lv_engine::Raster (*make)(std::uint32_t width, std::uint32_t height);
};

class PaletteEstimates : public Estimates, public ::testing::WithParamInterface<PalettePicture> {};

// The sample is resampled, which softens a screenshot's sharp edges into more colours and a photo's
// grain into fewer, so the estimate reads a screenshot high and a photo low; within a factor of 2.5.
TEST_P(PaletteEstimates, StayWithinAFactorOfTheRealFile) {
  // 2,000,000 pixels: sampled, and the full encode learns from every second pixel.
  const std::uint64_t picture = testing::store_picture(state, GetParam().make(2000, 1000));
  // The sample is 1414 × 707, 999,698 pixels, so its encoded size is multiplied by about 1.87,
  // which is 2 to the power 0.9.
  auto estimated = estimate(R"({"format":"png","compress":true})", {}, std::nullopt, std::nullopt, picture);
  ASSERT_TRUE(estimated) << estimated.error().message;
  const fs::path real = dir / "real.png";
  ASSERT_TRUE(export_impl(state, picture, {}, real.string(), std::nullopt,
                          ExportOptions{ExportKind::png, std::nullopt, std::nullopt, true}, std::nullopt));
  const double ratio = static_cast<double>(*estimated) / static_cast<double>(fs::file_size(real));
  // The limits are even in both directions: an estimate may be from 0.4 to 2.5 times the real
  // size.
  EXPECT_GT(ratio, 1 / 2.5);
  EXPECT_LT(ratio, 2.5);
}

INSTANTIATE_TEST_SUITE_P(ScreenshotAndPhoto, PaletteEstimates,
                         ::testing::Values(PalettePicture{"screenshot", screenshot_like},
                                           PalettePicture{"photo", photo_like}),
                         [](const auto& info) { return std::string(info.param.name); });

// This process's scratch folders, named after it.
std::set<fs::path> our_drag_folders() {
  std::set<fs::path> ours;
  // The base folder is shared between processes, so the process id keeps folders that another one
  // makes or removes meanwhile out of the comparison.
  const std::string prefix = std::to_string(::getpid()) + "-";
  std::error_code error;
  // With an error code in place of an exception, a base that does not exist yet gives an empty
  // range and so an empty set.
  for (const auto& entry : fs::directory_iterator(*lv_base::private_temp_base() / "Lorvane-drag", error)) {
    if (entry.path().filename().string().starts_with(prefix)) ours.insert(entry.path());
  }
  return ours;
}

TEST_F(Estimates, OpenRasterIsMeasuredAndLeavesNothingBehind) {
  // Taken before the estimate and compared as a set afterwards, so folders left by earlier tests
  // of this process do not matter.
  const std::set<fs::path> before = our_drag_folders();
  // A quality of 0 is refused for JPEG, but OpenRaster accepts it here.
  auto ora = estimate(R"({"format":"ora","quality":0})");
  ASSERT_TRUE(ora) << ora.error().message;
  const fs::path real = dir / "out.ora";
  ASSERT_TRUE(export_impl(state, doc_id, {}, real.string(), std::nullopt,
                          ExportOptions{ExportKind::ora, std::nullopt, std::nullopt, std::nullopt},
                          std::nullopt));
  EXPECT_EQ(*ora, fs::file_size(real));
  EXPECT_EQ(our_drag_folders(), before);
}

}  // namespace
}  // namespace lv_app_lib::documents
