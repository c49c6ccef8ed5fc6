// Pictures handed to the front end: the box preview, region pictures, PNG layers and the feedback
// picture.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>

#include "documents/feedback_picture.hpp"
#include "documents/picture_layer.hpp"
#include "documents/preview.hpp"
#include "documents/region_picture.hpp"
#include "lv_base/base64.hpp"
#include "lv_engine/decode.hpp"
#include "pictures_in_store.hpp"

namespace lv_app_lib::documents {
namespace {

using lv_annotate::model::Rect;
using lv_edit::region::RegionShape;
using testing::gradient;

// Throws when the bytes do not decode, so callers can use the raster without a check.
lv_engine::Raster decoded(std::span<const std::uint8_t> bytes) {
  auto picture = lv_engine::decode_bytes(bytes, {});
  if (!picture) throw std::runtime_error(picture.error().text());
  return std::move(picture->raster);
}

// Rows follow one another without gaps, four bytes to a pixel. The row is widened before the
// product so that it cannot overflow 32 bits. The caller keeps x and y inside the picture: an x
// past the width would read from the next row.
std::vector<std::uint8_t> pixel(const lv_engine::Raster& picture, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &picture.rgba[(std::size_t{y} * picture.width + x) * 4];
  return {p, p + 4};
}

TEST(Preview, ReducesByAWholeFactorKeepingTheAspect) {
  // The factor k is the smallest whole number that brings the longer side within the limit, and
  // both sides are divided by it and rounded up. For 1000 x 500 and 160, k is 7, as 1000 / 6 is
  // still 167, and the sides become 143 and 72. For 1 x 5000 and 2000, k is 3, giving 1 x 1667.
  const struct {
    std::uint32_t width, height, side, out_width, out_height;
  } cases[] = {
      {1000, 500, 160, 143, 72},                             // k = 7
      {100, 40, 160, 100, 40},                               // fits: unchanged
      {160, 1, 160, 160, 1},          {161, 3, 160, 81, 2},  // k = 2, the last box partial
      {3000, 2000, 2000, 1500, 1000}, {1, 5000, 2000, 1, 1667},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " to " << c.side);
    // With every byte at 9 each average must be 9 too. A partial box at the edge divided by the
    // full k x k would come out lower.
    const lv_engine::Raster small =
        preview(lv_engine::Raster{c.width, c.height,
                                  std::vector<std::uint8_t>(std::size_t{c.width} * c.height * 4, 9)},
                c.side);
    EXPECT_EQ(small.width, c.out_width);
    EXPECT_EQ(small.height, c.out_height);
    EXPECT_EQ(small.rgba, std::vector<std::uint8_t>(std::size_t{c.out_width} * c.out_height * 4, 9));
  }
}

TEST(Preview, AveragesEachChannelOfItsBoxRoundingDown) {
  // 3 × 2 to k = 2: boxes of columns {0, 1} and {2}, rows {0, 1}.
  lv_engine::Raster picture{
      3,
      2,
      {
          0, 10, 255, 0, 1, 20, 255, 255, 7, 7, 7, 7, 2, 30, 0, 255, 4, 41, 0, 255, 9, 9, 9, 9,
      }};
  const lv_engine::Raster small = preview(std::move(picture), 2);
  ASSERT_EQ(small.width, 2u);
  // The second box has only the column {2} and so two pixels, which gives (7 + 9) / 2 = 8.
  ASSERT_EQ(small.height, 1u);
  // (0+1+2+4)/4 = 1, (10+20+30+41)/4 = 25, 510/4 = 127, 765/4 = 191: alpha weights nothing.
  EXPECT_EQ(small.rgba, (std::vector<std::uint8_t>{1, 25, 127, 191, 8, 8, 8, 8}));
}

class RegionPicture : public ::testing::Test {
 protected:
  // Must be declared before the id, whose initialiser stores a picture in it.
  AppState state{1u << 30};
  std::uint64_t doc_id = testing::store_picture(state, gradient(100, 100));
};

TEST_F(RegionPicture, SnapsTheSelectionOutwardAndKeepsEveryPixelOfARectangle) {
  // No shape at all has to behave like a rectangle.
  for (auto shape : {std::optional<RegionShape>{}, std::optional<RegionShape>{RegionShape::rect}}) {
    // The selection runs from 10.5 to 30.5. Its start goes down to 10 and its end up to 31, so 21
    // pixels are kept on each side.
    auto region = region_raster(state, doc_id, Rect{10.5, 10.5, 20, 20}, shape);
    ASSERT_TRUE(region);
    EXPECT_EQ(region->width, 21u);
    EXPECT_EQ(region->height, 21u);
    const lv_engine::Raster whole = gradient(100, 100);
    for (std::uint32_t y : {0u, 20u})
      for (std::uint32_t x : {0u, 20u}) EXPECT_EQ(pixel(*region, x, y), pixel(whole, 10 + x, 10 + y));
  }
}

TEST_F(RegionPicture, AnEllipseClearsTheCornersAndKeepsTheCentre) {
  // The corner pixel's middle is 9.5 of 10 and 4.5 of 5 away from the centre. The squares 0.90 +
  // 0.81 exceed 1, so it falls outside. The end of the long axis gives 0.90 + 0.01 and stays
  // inside.
  auto region = region_raster(state, doc_id, Rect{30, 40, 20, 10}, RegionShape::ellipse);
  ASSERT_TRUE(region);
  ASSERT_EQ(region->width, 20u);
  ASSERT_EQ(region->height, 10u);
  const std::vector<std::uint8_t> clear{0, 0, 0, 0};
  for (auto [x, y] :
       std::initializer_list<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {19, 0}, {0, 9}, {19, 9}})
    EXPECT_EQ(pixel(*region, x, y), clear);
  const lv_engine::Raster whole = gradient(100, 100);
  EXPECT_EQ(pixel(*region, 9, 4), pixel(whole, 39, 44));
  EXPECT_EQ(pixel(*region, 10, 5), pixel(whole, 40, 45));
  EXPECT_EQ(pixel(*region, 0, 5), pixel(whole, 30, 45));  // the ends of the long axis
}

TEST_F(RegionPicture, EmptyOrOutsideSelectionsAndClosedPicturesFail) {
  const CmdError empty = CmdError::invalid("the selection is empty or outside the image");
  // In turn: a start just past the last column, 99; an end at -10, before the picture begins; no
  // width; and a start that is not a number.
  for (const Rect& selection :
       {Rect{100, 0, 5, 5}, Rect{-20, -20, 10, 10}, Rect{10, 10, 0, 5}, Rect{std::nan(""), 0, 5, 5}}) {
    auto region = region_raster(state, doc_id, selection, std::nullopt);
    ASSERT_FALSE(region);
    EXPECT_EQ(region.error(), empty);
  }
  // The store holds a single picture, so an id 1000 higher belongs to none.
  auto closed = region_raster(state, doc_id + 1000, Rect{0, 0, 5, 5}, std::nullopt);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), (CmdError{ErrorCode::not_found, "io error: image is not open"}));
}

TEST(PngLayer, ADataUrlOfThePixels) {
  // The second pixel is half transparent, because PNG must bring back colour and alpha exactly.
  const lv_engine::Raster picture{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
  auto layer = png_layer(picture);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->width, 2u);
  EXPECT_EQ(layer->height, 1u);
  const std::string prefix = "data:image/png;base64,";
  ASSERT_EQ(layer->data_url.substr(0, prefix.size()), prefix);
  auto png = lv_base::base64_decode(std::string_view(layer->data_url).substr(prefix.size()));
  ASSERT_TRUE(png);
  EXPECT_EQ(decoded(*png).rgba, picture.rgba);
  // Comparing the whole text fixes the names and their order. Base64 has no character that JSON
  // must escape, so the address can be pasted in as it is.
  EXPECT_EQ(to_json(*layer).dump(), R"({"dataUrl":")" + layer->data_url + R"(","width":2,"height":1})");

  // A picture without pixels cannot be encoded and must come back as an error, not as an empty
  // address.
  auto refused = png_layer(lv_engine::Raster{0, 0, {}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, ErrorCode::io);
}

TEST(FeedbackPicture, AJpegOfAtMost2000PixelsASide) {
  AppState state{1u << 30};
  // The reduction is by a whole factor here as well: 3000 is halved to 1500 and not fitted to
  // 2000. The second picture is within the limit and keeps its size.
  const struct {
    std::uint32_t width, height, jpeg_width, jpeg_height;
  } cases[] = {{3000, 2000, 1500, 1000}, {1200, 800, 1200, 800}};
  for (const auto& c : cases) {
    const std::uint64_t doc_id = testing::store_picture(state, gradient(c.width, c.height));
    auto text = feedback_jpeg_base64(state, doc_id, {}, std::nullopt, std::nullopt);
    ASSERT_TRUE(text);
    auto jpeg = lv_base::base64_decode(*text);
    ASSERT_TRUE(jpeg);
    ASSERT_GE(jpeg->size(), 2u);
    // FF D8 is the marker that opens every JPEG stream.
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    const lv_engine::Raster picture = decoded(*jpeg);
    EXPECT_EQ(picture.width, c.jpeg_width);
    EXPECT_EQ(picture.height, c.jpeg_height);
  }
  auto closed = feedback_jpeg_base64(state, 999999, {}, std::nullopt, std::nullopt);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().code, ErrorCode::not_found);
}

TEST(FeedbackPicture, ShowsTheAnnotations) {
  AppState state{1u << 30};
  const std::uint64_t doc_id = testing::store_picture(state, gradient(40, 30));
  auto text =
      feedback_jpeg_base64(state, doc_id, testing::annotations("[" + testing::red_box(0, 0, 40, 30) + "]"),
                           std::nullopt, std::nullopt);
  ASSERT_TRUE(text);
  const lv_engine::Raster picture = decoded(*lv_base::base64_decode(*text));
  // The box covers the whole picture, so its centre is far from any edge. The limits leave room
  // because JPEG does not keep colours exactly.
  const auto centre = pixel(picture, 20, 15);
  EXPECT_GT(centre[0], 240);
  EXPECT_LT(centre[1], 15);
  EXPECT_LT(centre[2], 15);
}

}  // namespace
}  // namespace lv_app_lib::documents
