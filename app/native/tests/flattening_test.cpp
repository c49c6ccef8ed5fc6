// The flattening pipeline and its parts: snapping crops to pixels, growing and cutting canvases, the
// padding argument, and the whole road from an open picture to a flat one.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "documents/crop.hpp"
#include "documents/padding.hpp"
#include "documents/render_pipeline.hpp"
#include "pictures_in_store.hpp"

namespace lv_app_lib::documents {
namespace {

using lv_annotate::model::Rect;
using lv_base::json::Json;
using testing::gradient;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The near edge is rounded down and the far edge up, then both are cut to the 100 x 80 canvas. In
// the first case x runs from 10.4 to 30.6, which gives 10 to 31 and a width of 21. A negative
// width or height extends left or up from the given point: 50 with -10.5 covers 39.5 to 50, so the
// box starts at 39 and is 11 wide. Empty, outside and non-finite crops give no box.
TEST(SnapCrop, RoundsOutwardAndKeepsInsideTheCanvas) {
  const struct {
    Rect crop;
    std::optional<PixelBox> box;
  } cases[] = {
      {{10.4, 5.6, 20.2, -5.0}, PixelBox{10, 0, 21, 6}},  // y from 0.6 to 5.6
      {{-30, -30, 20, 20}, std::nullopt},                 // wholly outside, above and left
      {{90, 70, 50, 50}, PixelBox{90, 70, 10, 10}},       // cut at the far edges
      {{0, 0, 100, 80}, PixelBox{0, 0, 100, 80}},
      {{-5, -5, 200, 200}, PixelBox{0, 0, 100, 80}},
      {{50, 40, -10.5, -0.5}, PixelBox{39, 39, 11, 1}},
      {{10, 10, 0, 5}, std::nullopt},  // no width
      {{10, 10, 5, -0.0}, std::nullopt},
      {{100, 0, 5, 5}, std::nullopt},  // starts at the right edge
      {{99.999, 79.999, 0.001, 0.001}, PixelBox{99, 79, 1, 1}},
      {{nan, 0, 5, 5}, std::nullopt},
      {{0, 0, inf, 5}, std::nullopt},
      {{0, -inf, 5, 5}, std::nullopt},
      {{0, 0, 5, nan}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Names the crop of a failing row, since all rows share one expectation.
    SCOPED_TRACE(::testing::Message()
                 << c.crop.x << "," << c.crop.y << "," << c.crop.width << "," << c.crop.height);
    EXPECT_EQ(snap_crop(c.crop, 100, 80), c.box);
  }
}

// The pictures come from gradient(), whose pixel at x, y is {x, y, 7, 255}, so each pixel of a cut
// tells where it came from.
TEST(CropRaster, CutsRowsAndPassesAWholeCropThroughUncopied) {
  lv_engine::Raster picture = gradient(7, 5);
  // Taken before the move. A moved vector hands over its buffer, so finding the same address
  // afterwards shows that no pixels were copied.
  const std::uint8_t* pixels = picture.rgba.data();
  auto whole = crop_raster(std::move(picture), Rect{-0.5, 0, 7.5, 5});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->rgba.data(), pixels);

  // x from 1.5 to 3.5 snaps to 1 to 4, and y from 1 to 3.2 also to 1 to 4, so the cut holds
  // columns and rows 1 to 3.
  auto cut = crop_raster(std::move(*whole), Rect{1.5, 1, 2, 2.2});
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->width, 3u);
  EXPECT_EQ(cut->height, 3u);
  std::vector<std::uint8_t> expected;
  for (std::uint8_t y = 1; y <= 3; ++y)
    for (std::uint8_t x = 1; x <= 3; ++x) expected.insert(expected.end(), {x, y, 7, 255});
  EXPECT_EQ(cut->rgba, expected);

  // Column 7 is one past the last column of a picture 7 wide, so nothing is left to cut.
  const auto outside = crop_raster(gradient(7, 5), Rect{7, 0, 3, 3});
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error(), CmdError::invalid("crop is empty or outside the image"));
}

// Padding lists left, top, right, bottom. Here the width is 1 + 2 + 3 = 6 and the height 2 + 2 + 0
// = 4.
TEST(PadRaster, AddsTransparentMarginsAroundThePicture) {
  auto grown = pad_raster(gradient(2, 2), Padding{1, 2, 3, 0}, 1000);
  ASSERT_TRUE(grown);
  ASSERT_EQ(grown->width, 6u);
  ASSERT_EQ(grown->height, 4u);
  auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &grown->rgba[(y * 6 + x) * 4];
    return std::vector<std::uint8_t>(p, p + 4);
  };
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 6; ++x) {
      // The picture fills columns 1 and 2 of rows 2 and 3. Subtracting the left and top margins
      // gives the source pixel; everything else must be zero in all four channels, alpha included.
      const bool picture = x >= 1 && x < 3 && y >= 2;
      const std::vector<std::uint8_t> expected =
          picture ? std::vector<std::uint8_t>{std::uint8_t(x - 1), std::uint8_t(y - 2), 7, 255}
                  : std::vector<std::uint8_t>{0, 0, 0, 0};
      EXPECT_EQ(at(x, y), expected) << x << "," << y;
    }
  }
}

TEST(PadRaster, NoPaddingIsNoCopy) {
  // An absent padding and one of four zeros must behave alike.
  for (const std::optional<Padding>& pad : {std::optional<Padding>{}, std::optional<Padding>{Padding{}}}) {
    lv_engine::Raster picture = gradient(3, 3);
    const std::uint8_t* pixels = picture.rgba.data();
    auto same = pad_raster(std::move(picture), pad, 1);  // over the limit, but nothing grows
    ASSERT_TRUE(same);
    EXPECT_EQ(same->rgba.data(), pixels);
  }
}

TEST(PadRaster, AGrownCanvasMayReachTheLimitButNotPassIt) {
  // 2 + 1 + 1 columns by 2 + 0 + 1 rows make exactly 12 pixels: the limit itself is allowed, and
  // the same canvas is refused below with a limit of 11.
  auto at_limit = pad_raster(gradient(2, 2), Padding{1, 0, 1, 1}, 12);  // 4 x 3
  ASSERT_TRUE(at_limit) << at_limit.error().message;
  EXPECT_EQ(at_limit->pixel_count(), 12u);

  const auto past = pad_raster(gradient(2, 2), Padding{1, 0, 1, 1}, 11);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(),
            (CmdError{ErrorCode::too_large, "the grown canvas of 4x3 exceeds the limit of 11 pixels"}));

  // The application's own limit, 16384 x 16384, passed by one row; refused before any allocation.
  const auto one_row_more = pad_raster(gradient(1, 1), Padding{16383, 16384, 0, 0}, AppState::pixel_limit);
  ASSERT_FALSE(one_row_more);
  EXPECT_EQ(one_row_more.error().message,
            "the grown canvas of 16384x16385 exceeds the limit of 268435456 pixels");

  // A side past u32 is refused whatever the limit.
  const auto wide = pad_raster(gradient(1, 1), Padding{4294967295u, 0, 0, 0}, UINT64_MAX);
  // The width is 4294967295 + 1, which would wrap to 0 in 32 bits. The message must show the full
  // sum, so the sizes have to be added in a wider type.
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error().message,
            "the grown canvas of 4294967296x1 exceeds the limit of 18446744073709551615 pixels");
}

// The array form is positional and may be short: the sides it leaves out are 0, as are keys
// missing from an object. Unknown keys are ignored. Negative, fractional, too large, quoted and
// null values are refused, each with its own message.
TEST(PaddingJson, ObjectAndArrayFormsWithTheirRefusals) {
  const struct {
    const char* json;
    // Empty for a text that must be refused; only then is the message compared.
    std::optional<Padding> read;
    const char* message;
  } cases[] = {
      {R"({"left":10})", Padding{10, 0, 0, 0}, ""},
      {R"({"bottom":4,"top":2,"unknown":"kept out"})", Padding{0, 2, 0, 4}, ""},
      {R"({})", Padding{}, ""},
      {R"([1,2,3,4])", Padding{1, 2, 3, 4}, ""},
      {R"([5])", Padding{5, 0, 0, 0}, ""},
      {R"([])", Padding{}, ""},
      {R"([0,0,0,4294967295])", Padding{0, 0, 0, 4294967295u}, ""},
      {R"([1,2,3,4,5])", std::nullopt, "invalid length 5, expected fewer elements in array"},
      {R"({"left":-1})", std::nullopt, "invalid value: integer `-1`, expected u32"},
      {R"({"left":1.5})", std::nullopt, "invalid type: floating point `1.5`, expected u32"},
      {R"({"top":4294967296})", std::nullopt, "invalid value: integer `4294967296`, expected u32"},
      {R"({"right":"3"})", std::nullopt, "invalid type: string \"3\", expected u32"},
      {R"({"left":null})", std::nullopt, "invalid type: null, expected u32"},
      {R"("10")", std::nullopt, "invalid type: string \"10\", expected struct Padding"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Padding pad;
    // Every text in the table is valid JSON, so a failure comes from reading the padding and not
    // from the parser.
    const auto status = read_json(Json::parse(c.json), pad);
    if (c.read) {
      ASSERT_TRUE(status) << status.error().message;
      EXPECT_EQ(pad, *c.read);
    } else {
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error().message, c.message);
    }
  }
}

// GoogleTest builds a new fixture for each test, so pictures stored by one test are not there in
// the next.
class RenderPipeline : public ::testing::Test {
 protected:
  AppState state{1u << 30};
};

// The red box covers 10 to 15 in both directions. Pixel 12, 12 lies inside it and turns red, while
// 30, 20 lies outside and keeps its gradient value.
TEST_F(RenderPipeline, BurnsAnnotationsIntoThePictureAtItsOwnSize) {
  const std::uint64_t id = testing::store_picture(state, gradient(40, 30));
  const auto rendered =
      render_pipeline(state, id, testing::annotations("[" + testing::red_box(10, 10, 5, 5) + "]"),
                      std::nullopt, std::nullopt);
  ASSERT_TRUE(rendered) << rendered.error().message;
  EXPECT_EQ(rendered->width, 40u);
  EXPECT_EQ(rendered->height, 30u);
  EXPECT_TRUE(rendered->warnings.empty());
  EXPECT_GE(rendered->render_ms, 0.0);
  auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &rendered->pixels[(y * 40 + x) * 4];
    return std::vector<std::uint8_t>(p, p + 4);
  };
  EXPECT_EQ(pixel(12, 12), (std::vector<std::uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(30, 20), (std::vector<std::uint8_t>{30, 20, 7, 255}));
}

// Padding comes first, then the annotations, then the crop. With 10 columns added on the left, the
// picture's column 0 is column 10 of the canvas, and the crop keeps columns 8 to 11.
TEST_F(RenderPipeline, AnnotationsAndCropAreInPaddedCoordinates) {
  const std::uint64_t id = testing::store_picture(state, gradient(40, 30));
  // A redaction on the picture's first column, seen through a crop that keeps 2 columns of the margin.
  const auto rendered =
      render_pipeline(state, id, testing::annotations("[" + testing::solid_redaction(10, 0, 1, 30) + "]"),
                      Rect{8, 0, 4, 30}, Padding{10, 0, 0, 0});
  ASSERT_TRUE(rendered) << rendered.error().message;
  ASSERT_EQ(rendered->width, 4u);
  ASSERT_EQ(rendered->height, 30u);
  // A row is 4 pixels of 4 bytes, so row 5 starts at byte 80. It holds two transparent margin
  // pixels, the black redaction and the picture's column 1.
  const std::vector<std::uint8_t> row(rendered->pixels.begin() + 5 * 16, rendered->pixels.begin() + 6 * 16);
  EXPECT_EQ(row, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 1, 5, 7, 255}));
}

// The crop keeps only columns and rows 20 to 29. Cutting a redaction away must not hide that it
// could not be verified, so the call gives an error and no pixels.
TEST_F(RenderPipeline, AnUnverifiedRedactionFailsEvenWhenTheCropCutsItAway) {
  const std::uint64_t id = testing::store_picture(state, gradient(40, 30));
  const auto rendered =
      render_pipeline(state, id, testing::annotations("[" + testing::unverifiable_redaction() + "]"),
                      Rect{20, 20, 10, 10}, std::nullopt);
  ASSERT_FALSE(rendered);
  EXPECT_EQ(rendered.error(), (CmdError{ErrorCode::redaction_failed,
                                        "a redaction could not be verified; nothing was written"}));
}

TEST_F(RenderPipeline, FailuresOfEachStep) {
  const std::uint64_t id = testing::store_picture(state, gradient(40, 30));
  // This state holds a single picture, so an id 100 higher belongs to none.
  const auto closed = render_pipeline(state, id + 100, {}, std::nullopt, std::nullopt);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().code, ErrorCode::not_found);

  // The right margin alone is as wide as the application's whole pixel limit, so the 40 columns
  // and 30 rows of the picture take the canvas past it.
  const auto too_wide = render_pipeline(state, id, {}, std::nullopt, Padding{0, 0, 268435456, 0});
  ASSERT_FALSE(too_wide);
  EXPECT_EQ(too_wide.error().code, ErrorCode::too_large);

  // The picture's columns end at 39, so a crop from 40 is outside.
  const auto outside = render_pipeline(state, id, {}, Rect{40, 0, 5, 5}, std::nullopt);
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error(), CmdError::invalid("crop is empty or outside the image"));

  std::string many = "[";
  // The loop includes 5000 and so writes 5001 boxes, one over the limit. The first goes in without
  // a comma to keep the array valid.
  for (int i = 0; i <= 5000; ++i) many += std::string(i ? "," : "") + testing::red_box(1, 1, 1, 1);
  const auto refused =
      render_pipeline(state, id, testing::annotations(many + "]"), std::nullopt, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), CmdError::invalid("5001 annotations exceed the limit of 5000"));
}

// A redaction at 100, 100 meets no pixel of a 40 x 30 picture. That is no failure: the picture is
// rendered and the warning reports it.
TEST_F(RenderPipeline, WarningsComeFromTheRendererInOrder) {
  const std::uint64_t id = testing::store_picture(state, gradient(40, 30));
  const auto rendered =
      render_pipeline(state, id, testing::annotations("[" + testing::solid_redaction(100, 100, 5, 5) + "]"),
                      std::nullopt, std::nullopt);
  ASSERT_TRUE(rendered) << rendered.error().message;
  EXPECT_EQ(rendered->warnings, std::vector<std::string>{"redaction lies entirely outside the image"});
}

}  // namespace
}  // namespace lv_app_lib::documents
