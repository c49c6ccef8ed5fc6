// Two- and fourfold upscale: the factor and size checks, flat colour staying flat through the sharpening,
// premultiplied filtering, bands of 16 rows with margin rows, and cancellation.

#include "lv_edit/upscale.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "edit_reports.hpp"
#include "lv_edit/apply.hpp"
#include "lv_edit/resize.hpp"
#include "lv_edit/transform.hpp"
#include "pictures.hpp"

namespace lv_edit::upscale {
namespace {

using testing::kLimit;
using testing::numbered;
using testing::RecordingContext;
using testing::solid;

EditResult enlarged(const RgbaRaster& picture, std::uint32_t factor, std::uint64_t limit = kLimit) {
  RecordingContext recorder;
  return upscale(picture, factor, limit, recorder.context());
}

TEST(Upscale, OnlyFactorsTwoAndFourAreAccepted) {
  const RgbaRaster source = numbered(3, 2);
  for (std::uint32_t factor : {0u, 1u, 3u, 8u}) {
    EXPECT_EQ(enlarged(source, factor),
              std::unexpected(
                  EditError::invalid("upscale factor must be 2 or 4 (got " + std::to_string(factor) + ")")));
  }
  for (std::uint32_t factor : {2u, 4u}) {
    auto out = enlarged(source, factor);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->picture.width, 3 * factor);
    EXPECT_EQ(out->picture.height, 2 * factor);
    EXPECT_EQ(out->notes,
              std::vector<std::string>{"Upscaled " + std::to_string(factor) + "x with Lanczos (not ML)."});
  }
}

TEST(Upscale, ASideAbove65536OrTooManyPixelsIsTooLarge) {
  auto widest = enlarged(solid(32768, 1, {5, 6, 7, 255}), 2);
  ASSERT_TRUE(widest);
  EXPECT_EQ(widest->picture.width, 65536u);
  // The size is refused before any pixel is read, so these sources need no pixels.
  EXPECT_EQ(enlarged(RgbaRaster{32769, 10, {}}, 2), std::unexpected(EditError::too_large(65538, 20, kLimit)));
  EXPECT_EQ(enlarged(RgbaRaster{20000, 20000, {}}, 2),
            std::unexpected(EditError::too_large(40000, 40000, kLimit)));
  RecordingContext recorder;
  const EditOp op{EditOp::Upscale{4}};
  EXPECT_TRUE(apply(numbered(5, 3), op, 20 * 12, recorder.context()));
  EXPECT_EQ(apply(numbered(5, 3), op, 20 * 12 - 1, recorder.context()),
            std::unexpected(EditError::too_large(20, 12, 20 * 12 - 1)));
  EXPECT_EQ(enlarged(RgbaRaster{0, 4, {}}, 2), std::unexpected(EditError::invalid("image is empty")));
}

TEST(Upscale, FlatColourStaysFlat) {
  EXPECT_EQ(enlarged(solid(1, 1, {200, 100, 50, 255}), 4)->picture.rgba,
            solid(4, 4, {200, 100, 50, 255}).rgba);
  EXPECT_EQ(enlarged(solid(13, 21, {17, 230, 64, 140}), 2)->picture.rgba,
            solid(26, 42, {17, 230, 64, 140}).rgba);
  EXPECT_EQ(enlarged(solid(9, 9, {90, 80, 70, 0}), 4)->picture.rgba,
            std::vector<std::uint8_t>(36 * 36 * 4, 0));
}

TEST(Upscale, TransparentPixelsAddNoColour) {
  // The sharpening may darken the red near the seam, but the hidden green must never show.
  auto out = enlarged(testing::red_beside_hidden_green(30, 20), 2);
  ASSERT_TRUE(out);
  for (std::size_t i = 0; i < out->picture.rgba.size(); i += 4) {
    ASSERT_EQ(out->picture.rgba[i + 1], 0) << i / 4;
    ASSERT_EQ(out->picture.rgba[i + 2], 0) << i / 4;
  }
}

TEST(Upscale, SharpensColourAgainstItsNeighbours) {
  // Without the mask the upscale interpolates as a Lanczos-3 enlargement does; the mask lifts the light
  // side of an edge and lowers the dark side.
  RgbaRaster step = solid(8, 8, {60, 60, 60, 255});
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 4; x < 8; ++x) std::fill_n(step.rgba.begin() + (y * 8 + x) * 4, 3, 180);
  RecordingContext recorder;
  const RgbaRaster plain = resize::resize(step, 16, 16, kLimit, recorder.context())->picture;
  const RgbaRaster sharp = enlarged(step, 2)->picture;
  EXPECT_EQ(testing::pixel(sharp, 0, 0), testing::pixel(plain, 0, 0));  // flat surroundings: unchanged
  EXPECT_LT(testing::pixel(sharp, 7, 5)[0], testing::pixel(plain, 7, 5)[0]);
  EXPECT_GT(testing::pixel(sharp, 8, 5)[0], testing::pixel(plain, 8, 5)[0]);
}

TEST(Upscale, TreatsRowsAndColumnsAlike) {
  // Turning then mirroring transposes a picture; enlarging commutes with it. The sharpening adds its
  // neighbours in a fixed order, so a last-bit difference in rounding is allowed.
  const auto transposed = [](const RgbaRaster& picture) {
    return transform::flip(transform::rotate(picture, 1, kLimit)->picture, FlipAxis::horizontal, kLimit)
        ->picture;
  };
  // High contrast from pixel to pixel, where the sharpening does the most.
  RgbaRaster source = numbered(19, 13);
  for (std::size_t i = 0; i < source.rgba.size(); ++i)
    source.rgba[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  for (std::uint32_t factor : {2u, 4u}) {
    const RgbaRaster one_way = transposed(enlarged(source, factor)->picture);
    const RgbaRaster other_way = enlarged(transposed(source), factor)->picture;
    ASSERT_EQ(one_way.rgba.size(), other_way.rgba.size());
    for (std::size_t i = 0; i < one_way.rgba.size(); ++i)
      ASSERT_LE(std::abs(one_way.rgba[i] - other_way.rgba[i]), 1) << "factor " << factor << " byte " << i;
  }
}

TEST(Upscale, BandsComputeTheirNeighbourRowsThemselves) {
  // 20 rows at factor 2: bands of 16, 16 and 8 rows. Each band computes its margin rows, so the result
  // is the same as when the band boundaries fall elsewhere, as in a taller picture cut down afterwards.
  const RgbaRaster source = numbered(11, 20);
  RecordingContext recorder;
  auto out = upscale(source, 2, kLimit, recorder.context());
  ASSERT_TRUE(out);
  EXPECT_TRUE(recorder.counted(3, "Upscale"));
  EXPECT_EQ(recorder.reports().front(), (testing::Report{0.0f, "Upscale"}))
      << "the result's buffer is the first work";

  // Rows 4 to 7 of the source shifted to the top of a 12-row picture: far from both the old and the new
  // picture edges, the taps see the same pixels and the output rows must agree.
  RgbaRaster shifted = numbered(11, 12);
  std::copy(source.rgba.begin() + 4 * 11 * 4, source.rgba.begin() + 16 * 11 * 4, shifted.rgba.begin());
  auto moved = upscale(shifted, 2, kLimit, recorder.context());
  ASSERT_TRUE(moved);
  // Output rows 14 to 17 of the source lie across the first band boundary (row 16); in the shifted
  // picture they are rows 6 to 9, inside one band.
  for (std::uint32_t y = 14; y < 18; ++y) {
    for (std::uint32_t x = 0; x < 22; ++x)
      ASSERT_EQ(testing::pixel(out->picture, x, y), testing::pixel(moved->picture, x, y - 8))
          << x << "," << y;
  }
}

TEST(Upscale, CancellingStopsTheBands) {
  const RgbaRaster tall = solid(2, 1000, {1, 2, 3, 255});  // 125 bands of 16 rows
  RecordingContext cancelling(true);
  EXPECT_EQ(apply(tall, EditOp{EditOp::Upscale{2}}, kLimit, cancelling.context()),
            std::unexpected(EditError::cancelled()));
  EXPECT_LT(cancelling.reports().size(), 100u);
}

}  // namespace
}  // namespace lv_edit::upscale
