/*
 * Tests image annotations from the data URL to the drawn pixels, and the helpers that shrink a
 * picture and limit its size. Most tests build an annotation with picture_annotation, draw it
 * through render_one on a small white canvas, then compare the report's count and warnings with
 * single pixels. The halving and pixel-limit tests call their helpers directly, as their results
 * are plain numbers. The four-pixel checker board is the usual source, because a shift or blend of
 * one pixel changes its colours.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lv_annotate/render.hpp"
#include "lv_base/base64.hpp"
#include "png_fixtures.hpp"
#include "raster/draw/picture_limit.hpp"
#include "raster/reduce.hpp"

namespace lv_annotate::raster {
namespace {

using namespace testing;


// The id matters: the expected warnings in these tests begin with "img".
Annotation picture_annotation(model::Rect bounds, std::string src) {
  Annotation::Image image;
  image.id = "img";
  image.bounds = bounds;
  image.src = std::move(src);
  return Annotation{image};
}

// A 4 x 4 checker board of red and blue.
Rgba checker(std::uint32_t x, std::uint32_t y) {
  return (x + y) % 2 == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
}
const std::string& checker_url() {
  static const std::string url = png_data_url(png_file(4, 4, checker));
  return url;
}

struct Rendered {
  RenderReport report;
  std::vector<std::uint8_t> rgba;
};

// Draws into a white square in place and hands the pixels back with the report. If render fails,
// the expectation is recorded and an empty report is returned, so the calling test goes on instead
// of dereferencing a missing value.
Rendered render_one(const Annotation& annotation, std::uint32_t side = 20) {
  auto rgba = picture(side, side, kWhite);
  auto report = render(side, side, rgba, std::vector<Annotation>{annotation}, kNoFonts);
  EXPECT_TRUE(report);
  return {report ? *report : RenderReport{}, std::move(rgba)};
}

TEST(ImageAnnotation, AcceptsOnlyCanonicalBase64PngDataUrls) {
  // 22 is the length of "data:image/png;base64,", so what remains is the bare base64 text, which
  // the cases below join to other prefixes.
  const std::string payload = checker_url().substr(22);
  const std::string jpeg_url =
      "data:image/jpeg;base64," + lv_base::base64_encode(std::vector<std::uint8_t>{0xff, 0xd8, 0xff, 0xe0});
  struct Case {
    const char* name;
    std::string src;
    bool drawn;
  };
  const Case cases[] = {
      {"plain", checker_url(), true},
      {"prefix in capitals", "DATA:IMAGE/PNG;BASE64," + payload, true},
      {"white space around the data", "data:image/png;base64, \n" + payload + "\r\n", true},
      {"a JPEG data URL", jpeg_url, false},
      {"JPEG bytes behind a PNG prefix", "data:image/png;base64,/9j/4A==", false},
      {"final padding missing", checker_url().substr(0, checker_url().size() - 1), false},
      {"white space inside the data",
       "data:image/png;base64," + payload.substr(0, 8) + " " + payload.substr(8), false},
      {"the prefix alone", "data:image/png;base64,", false},
      {"not a data URL", "https://example.invalid/a.png", false},
      {"PNG data cut short", png_data_url(header_only_png(4, 4)), false},
      // The header claims 3.6 billion pixels: refused before anything is allocated.
      {"a huge header", png_data_url(header_only_png(60000, 60000)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered out = render_one(picture_annotation({0, 0, 4, 4}, c.src));
    EXPECT_EQ(out.report.drawn, c.drawn ? 1u : 0u);
    EXPECT_EQ(out.report.warnings, c.drawn ? std::vector<std::string>{}
                                           : std::vector<std::string>{"img: skipped (invalid image data)"});
    // The checker's corner pixel is red, so white here means that a refused image left the canvas
    // untouched.
    EXPECT_EQ(at(out.rgba, 20, 0, 0), c.drawn ? (Rgba{255, 0, 0, 255}) : kWhite);
  }
}

TEST(ImageAnnotation, BoundsAndRotationAreCheckedFirst) {
  struct Case {
    const char* name;
    model::Rect bounds;
    std::optional<double> rotation;
    std::string src;
    std::vector<std::string> warnings;
    std::uint64_t drawn;
  };
  // The source "junk" would give an invalid image data warning if it were looked at. Getting a
  // bounds warning, or none at all for zero height, therefore shows that the box is judged before
  // the data.
  const Case cases[] = {
      {"negative width", {0, 0, -1, 4}, {}, "junk", {"img: skipped (invalid bounds)"}, 0},
      {"zero height: nothing to draw, not even a look at the data", {0, 0, 4, 0}, {}, "junk", {}, 0},
      {"rotation not finite", {0, 0, 4, 4}, NAN, checker_url(), {"img: skipped (invalid rotation)"}, 0},
      {"rotation absent", {0, 0, 4, 4}, {}, checker_url(), {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Annotation annotation = picture_annotation(c.bounds, c.src);
    std::get<Annotation::Image>(annotation.kind).rotation = c.rotation;
    const Rendered out = render_one(annotation);
    EXPECT_EQ(out.report.warnings, c.warnings);
    EXPECT_EQ(out.report.drawn, c.drawn);
  }
}

TEST(ImageAnnotation, UnscaledOnWholePixelsItIsCopiedPixelForPixel) {
  struct Case {
    const char* name;
    model::Rect bounds;
    bool exact;
  };
  // 4.0002 differs from 4 by 0.00005 of the size, within the tolerance, and is copied exactly.
  // 4.01 is off by 0.0025 and is resampled, as is a box that starts on half a pixel.
  const Case cases[] = {
      {"whole pixels", {10, 12, 4, 4}, true},
      {"within a ten-thousandth of its size", {10, 12, 4.0002, 3.9998}, true},
      {"half a pixel off", {10.5, 12, 4, 4}, false},
      {"slightly enlarged", {10, 12, 4.01, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered out = render_one(picture_annotation(c.bounds, checker_url()));
    bool exact = true;
    for (std::uint32_t y = 0; y < 4; ++y) {
      // One differing pixel among the sixteen clears the flag for good, and the inexact cases need
      // just that.
      for (std::uint32_t x = 0; x < 4; ++x) exact &= at(out.rgba, 20, 10 + x, 12 + y) == checker(x, y);
    }
    EXPECT_EQ(exact, c.exact);
  }
}

TEST(ImageAnnotation, OpacityIsHeldBetweenZeroAndOne) {
  struct Case {
    double opacity;
    Rgba expected;
  };
  // 2 acts as 1, -1 as 0 and NaN as fully opaque. At 0.5 red over white gives a green of 127.5,
  // hence the tolerance of 1 below.
  const Case cases[] = {
      {2, {255, 0, 0, 255}}, {-1, kWhite}, {NAN, {255, 0, 0, 255}}, {0.5, {255, 127, 127, 255}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opacity);
    Annotation annotation = picture_annotation({0, 0, 4, 4}, checker_url());
    std::get<Annotation::Image>(annotation.kind).opacity = c.opacity;
    const Rendered out = render_one(annotation);
    // An opacity held at zero changes no pixel, yet the annotation still counts as drawn.
    EXPECT_EQ(out.report.drawn, 1u);
    const Rgba p = at(out.rgba, 20, 0, 0);
    EXPECT_EQ(p.r, c.expected.r);
    // Green tells the cases apart, since red is 255 in both the picture and the white behind it.
    EXPECT_NEAR(p.g, c.expected.g, 1);
  }
}

TEST(ImageAnnotation, IsHalvedUntilAtMostTwiceItsBoxThenResampled) {
  struct Case {
    std::uint32_t width, height;
    float box_width, box_height;
    std::vector<Halving> steps;
  };
  const Halving both{true, true}, across{true, false};
  // A side is halved while it is longer than twice its box: for a box of 500, 4000 goes to 2000
  // and then 1000, which is no longer above the limit. For a box of 0.5 the limit is 1, so 3 goes
  // to 2 and then 1.
  const Case cases[] = {
      {4000, 4000, 500, 500, {both, both}},        // 2000, then 1000: then scaled by 0.5
      {4000, 4000, 400, 400, {both, both, both}},  // to 500: then scaled by 0.8
      {4000, 4000, 4000, 4000, {}},                // drawn as it is
      {4000, 10, 500, 500, {across, across}},      // only the side that is too long
      {3, 1, 0.5f, 0.1f, {across, across}},        // a side of 1 is never halved
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " into " << c.box_width);
    std::vector<Halving> steps;
    std::uint32_t w = c.width, h = c.height;
    while (const auto step = next_halving(w, h, c.box_width, c.box_height)) {
      steps.push_back(*step);
      // Rounds up, as halve() does for an odd side (3 becomes 2), and keeps a side from reaching
      // zero.
      if (step->width) w = (w + 1) / 2;
      if (step->height) h = (h + 1) / 2;
    }
    EXPECT_EQ(steps, c.steps);
  }
}

TEST(ImageAnnotation, EachHalvingAveragesTheBlockItCovers) {
  // 3 x 3 pixels, one channel varying: halved to 2 x 2 with blocks of 4, 2, 2 and 1 pixels.
  Pixmap map = Pixmap::transparent(3, 3);
  const std::uint8_t values[9] = {10, 20, 31, 41, 52, 60, 71, 80, 90};
  // Only red varies and alpha is full, so the averages can be checked on one channel.
  for (std::uint32_t i = 0; i < 9; ++i) map.data[i * 4] = values[i], map.data[i * 4 + 3] = 255;
  const Pixmap half = halve(map, {true, true});
  ASSERT_EQ(half.width, 2u);
  ASSERT_EQ(half.height, 2u);
  EXPECT_EQ(half.pixel(0, 0)[0], 31);  // (10 + 20 + 41 + 52 + 2) / 4, rounded
  EXPECT_EQ(half.pixel(1, 0)[0], 46);  // (31 + 60 + 1) / 2
  EXPECT_EQ(half.pixel(0, 1)[0], 76);  // (71 + 80 + 1) / 2
  EXPECT_EQ(half.pixel(1, 1)[0], 90);
  EXPECT_EQ(half.pixel(1, 1)[3], 255);

  // With height left alone each block is two pixels wide and one high, and all three rows remain.
  const Pixmap narrow = halve(map, {true, false});
  ASSERT_EQ(narrow.width, 2u);
  ASSERT_EQ(narrow.height, 3u);
  EXPECT_EQ(narrow.pixel(0, 1)[0], 47);  // (41 + 52 + 1) / 2

  // The limit for a box side of 2 is 4, so the width goes from 16 to 8 to 4 while the height of 4
  // is already within it.
  const Pixmap fitted = reduce_to_fit(Pixmap::transparent(16, 4), 2, 2);
  EXPECT_EQ(fitted.width, 4u);
  EXPECT_EQ(fitted.height, 4u);
}

TEST(ImageAnnotation, ALargePictureShrinksIntoItsBox) {
  // 64 x 64, left half red and right half blue, drawn into 8 x 8: halved to 32 and 16, then scaled by
  // 0.5 with bicubic sampling.
  const auto png = png_file(64, 64, [](std::uint32_t x, std::uint32_t) {
    return x < 32 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
  });
  const Rendered out = render_one(picture_annotation({2, 2, 8, 8}, png_data_url(png)));
  // The box spans 2 to 10 with the colours meeting at 6. Columns 3 and 8 lie clear of that seam,
  // where the filter mixes red and blue.
  const Rgba left = at(out.rgba, 20, 3, 5), right = at(out.rgba, 20, 8, 5);
  EXPECT_GT(left.r, 240);
  EXPECT_LT(left.b, 15);
  EXPECT_GT(right.b, 240);
  EXPECT_LT(right.r, 15);
  // Column 11 is past the right edge at 10 and row 1 is above the top edge at 2, so nothing may
  // spill there.
  EXPECT_EQ(at(out.rgba, 20, 11, 5), kWhite);
  EXPECT_EQ(at(out.rgba, 20, 5, 1), kWhite);
}

TEST(PicturePixelsAllowed, AreFourTimesTheFootprintWithinThePictureAndAtLeastOneLayer) {
  struct Case {
    const char* name;
    std::uint32_t width, height;  // of the canvas
    Bounds box;
    double rotation;
    std::uint64_t allowed;
  };
  // Boxes are left, top, right, bottom. The small box asks for 4 x 16 x 16 = 1,024 pixels and is
  // raised to the floor of 16,000,000; half the picture gives 4 x 4000 x 1500 = 24,000,000. The
  // turned square reaches from about 85.8 to 2914.2, which widened to whole pixels is 85 to 2915,
  // or 2830 each way. The last case would come to 3,600,000,000 and is capped.
  const Case cases[] = {
      {"a small box on a small picture", 128, 96, {10, 10, 26, 26}, 0, 16'000'000},
      {"a box over the whole picture", 4000, 3000, {0, 0, 4000, 3000}, 0, 48'000'000},
      {"a box far beyond the picture counts only its part inside", 4000, 3000, {-5000, -5000, 9000, 1000}, 0,
       16'000'000},
      {"a box of half the picture", 4000, 3000, {0, 0, 4000, 1500}, 0, 24'000'000},
      {"a box outside the picture", 4000, 3000, {5000, 0, 9000, 3000}, 0, 16'000'000},
      // Turned an eighth about its centre (1500, 1500), the square of 2000 spans 2829 pixels each way.
      {"a turned box counts the pixels its turn covers", 4000, 3000, {500, 500, 2500, 2500}, 45,
       4ull * 2830 * 2830},
      {"never more than any picture the program opens", 30000, 30000, {0, 0, 30000, 30000}, 0, kMaxPicturePixels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the canvas's size matters here: no pixels are needed.
    Canvas canvas(c.width, c.height);
    // The rotation has to be set before the limit is asked for, because the footprint is measured
    // as turned on the canvas, here about the box's own centre.
    ASSERT_TRUE(set_rotation(canvas, c.rotation, (c.box.left + c.box.right) / 2, (c.box.top + c.box.bottom) / 2));
    EXPECT_EQ(picture_pixels_allowed(canvas, c.box), c.allowed);
  }
}

TEST(ImageAnnotation, APictureLargerThanItsBoxCanShowIsSkippedFromItsHeader) {
  // On a small picture the limit is one layer's 16,000,000 pixels: a header claiming more is refused
  // before any pixel data is read; a picture of just below that is drawn, one row more is not.
  const Rendered refused = render_one(picture_annotation({2, 2, 8, 8}, png_data_url(header_only_png(4096, 4096))));
  EXPECT_EQ(refused.report.warnings, std::vector<std::string>{"img: skipped (invalid image data)"});
  // 4096 x 3906 is 15,998,976 pixels, just under the limit; the extra row used further down makes
  // 16,003,072, just over it.
  const Rendered drawn = render_one(picture_annotation({2, 2, 8, 8}, png_data_url(black_bilevel_png(4096, 3906))));
  EXPECT_EQ(drawn.report.drawn, 1u);
  EXPECT_LE(at(drawn.rgba, 20, 5, 5).r, 1);  // black, give or take the bicubic filter's rounding
  const Rendered over = render_one(picture_annotation({2, 2, 8, 8}, png_data_url(black_bilevel_png(4096, 3907))));
  EXPECT_EQ(over.report.warnings, std::vector<std::string>{"img: skipped (invalid image data)"});
  EXPECT_EQ(at(over.rgba, 20, 5, 5), kWhite);
}

}  // namespace
}  // namespace lv_annotate::raster
