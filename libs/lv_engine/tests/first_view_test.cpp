/*
 * Checks the reduced picture that can stand in for a photo until its full decode is ready. Each
 * JPEG is written to a temporary file and read both ways, by decode_file and by make_first_view,
 * and the two must agree in orientation, colour conversion, full size and content. agrees_with is
 * the gate between them, so it is tested with matching and with altered source details. The last
 * test follows a FirstViewSlot through make and take, where the order of the calls is the point.
 */
#include "lv_engine/first_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "test_pictures.hpp"

namespace lv_engine {
namespace {

using test::Bytes;

const std::filesystem::path kIcc = std::filesystem::path(LV_FIXTURES_DIR) / "icc";

// The mean difference per channel between `small` and `full` sampled at the same places: near zero
// only when both show the same picture the same way up and in the same colours.
double difference_from_sampled(const Raster& small, const Raster& full) {
  double sum = 0;
  for (std::uint32_t y = 0; y < small.height; ++y) {
    for (std::uint32_t x = 0; x < small.width; ++x) {
      // Samples at pixel centres, so the sides need not divide evenly and the index stays inside
      // the full picture. From 400 to 1600 columns, x 0 reads column 2 and x 399 reads column
      // 1598.
      const std::size_t fx = std::size_t((x + 0.5) * full.width / small.width);
      const std::size_t fy = std::size_t((y + 0.5) * full.height / small.height);
      for (int c = 0; c < 3; ++c) {
        sum += std::abs(int(small.rgba[(std::size_t(y) * small.width + x) * 4 + c]) -
                        int(full.rgba[(fy * full.width + fx) * 4 + c]));
      }
    }
  }
  return sum / (double(small.pixel_count()) * 3);
}

// A picture that is not square and not symmetric, so that a turn or a mirror shows.
Raster lopsided(std::uint32_t width, std::uint32_t height) {
  Raster picture = test::gradient(width, height);
  // Saturates blue in the top left corner only, 400x400 pixels of a 1600x1200 picture, so each
  // turn or mirror moves the patch somewhere else.
  for (std::uint32_t y = 0; y < height / 3; ++y) {
    for (std::uint32_t x = 0; x < width / 4; ++x) picture.rgba[(std::size_t(y) * width + x) * 4 + 2] = 255;
  }
  return picture;
}

TEST(FirstView, ShowsTheFullDecodesPictureTurnedAndConvertedAlike) {
  struct Case {
    const char* name;
    std::uint16_t orientation;
    bool display_p3;
  };
  const Bytes p3 = test::read_bytes(kIcc / "DisplayP3-v4.icc");
  // Orientations 6 and 7 swap the sides, so the full raster is 1200x1600 there, while 1 and 3 keep
  // 1600x1200. Two cases add a profile, so turning and colour conversion are also checked
  // together.
  for (const Case c : {Case{"upright, sRGB", 1, false}, Case{"quarter turn, Display P3", 6, true},
                       Case{"mirrored and turned", 7, false}, Case{"half turn, Display P3", 3, true}}) {
    SCOPED_TRACE(c.name);
    const auto path = test::write_temp(
        "first_view.jpg", test::jpeg_bytes(lopsided(1600, 1200), {.exif = test::exif_with_orientation(c.orientation),
                                                                   .icc_profile = c.display_p3 ? p3 : Bytes{}}));
    auto full = decode_file(path, {});
    ASSERT_TRUE(full);
    auto view = make_first_view(path, {}, 400);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->full_width, full->raster.width);
    EXPECT_EQ(view->full_height, full->raster.height);
    // The view must really be smaller than the stored 1600 pixels; a full decode passed off as a
    // first view would meet the other checks.
    EXPECT_LT(std::max(view->picture.width, view->picture.height), 1600u);
    // Upright the same way: the first view's sides keep the full picture's proportions.
    EXPECT_EQ(view->picture.width > view->picture.height, full->raster.width > full->raster.height);
    EXPECT_EQ(view->source.exif_orientation, c.orientation);
    EXPECT_EQ(view->source.color_converted, c.display_p3);
    EXPECT_TRUE(agrees_with(*view, full->source, full->raster.width, full->raster.height));
    // The allowance covers JPEG loss and the difference between a reduced pixel and a single
    // sampled one.
    EXPECT_LT(difference_from_sampled(view->picture, full->raster), 6.0);
    std::filesystem::remove(path);
  }
}

TEST(FirstView, IsNeverShownWhenItsOrientationProfileOrSizeDifferFromTheFullDecode) {
  const auto path = test::write_temp(
      "first_view.jpg", test::jpeg_bytes(lopsided(1600, 1200), {.exif = test::exif_with_orientation(6)}));
  auto full = decode_file(path, {});
  auto view = make_first_view(path, {}, 400);
  ASSERT_TRUE(full && view);
  const SourceInfo& same = full->source;
  const std::uint32_t w = full->raster.width, h = full->raster.height;
  // The unaltered details must agree first; otherwise the refusals below would prove nothing about
  // the field that was changed.
  ASSERT_TRUE(agrees_with(*view, same, w, h));

  SourceInfo unturned = same;
  unturned.exif_orientation = 1;
  SourceInfo profiled = same;
  profiled.icc_profile = "Display P3";
  profiled.color_converted = true;
  // The profile name stays the same here, so the conversion flag alone has to be enough for a
  // refusal.
  SourceInfo converted = same;
  converted.color_converted = true;
  EXPECT_FALSE(agrees_with(*view, unturned, w, h));
  EXPECT_FALSE(agrees_with(*view, profiled, w, h));
  EXPECT_FALSE(agrees_with(*view, converted, w, h));
  // The photo is not square, so swapping its sides gives a different size, as a missed quarter
  // turn would.
  EXPECT_FALSE(agrees_with(*view, same, h, w));
  std::filesystem::remove(path);
}

TEST(FirstView, NoneForPicturesThatCannotBeDecodedSmaller) {
  const auto png = test::write_temp("first_view.png", test::png_bytes(test::gradient(1600, 1200)));
  const auto small = test::write_temp("first_view_small.jpg", test::jpeg_bytes(test::gradient(300, 200)));
  const auto missing = std::filesystem::temp_directory_path() / "first_view_missing.jpg";
  // Three separate reasons for no view: a PNG, a JPEG whose longer side of 300 is already below
  // the 400 passed in, and a file that does not exist.
  EXPECT_FALSE(make_first_view(png, {}, 400));
  EXPECT_FALSE(make_first_view(small, {}, 400));
  EXPECT_FALSE(make_first_view(missing, {}, 400));
  std::filesystem::remove(png);
  std::filesystem::remove(small);
}

TEST(FirstViewSlot, IsMadeOnceForTheFirstPathAskedForAndTakenOnce) {
  const auto path = test::write_temp("first_view_slot.jpg", test::jpeg_bytes(test::gradient(4000, 3000)));
  FirstViewSlot slot;
  EXPECT_EQ(slot.take(), nullptr);
  slot.make(path.string(), {});
  // The second make must leave the slot alone: the view taken next still has the first path.
  slot.make("/elsewhere.jpg", {});
  auto view = slot.take();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->path, path.string());
  EXPECT_EQ(view->full_width, 4000u);
  EXPECT_LE(std::max(view->picture.width, view->picture.height), 2000u);
  // Taking hands the view over and empties the slot, so a second take gives null, as it did before
  // anything was made.
  EXPECT_EQ(slot.take(), nullptr);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace lv_engine
