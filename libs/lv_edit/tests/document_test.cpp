// Document detection on drawn sheets, and its stages on their own: the working grid, the edge map and the
// shape helpers.

#include "lv_edit/document.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "document_detection.hpp"
#include "lv_edit/perspective.hpp"
#include "pictures.hpp"

namespace lv_edit {
namespace {

constexpr std::array<std::uint8_t, 4> kPaper{230, 230, 225, 255};

// A light picture with a dark convex polygon; a pixel is dark when its centre lies inside.
RgbaRaster sheet(std::uint32_t width, std::uint32_t height, const std::vector<Point>& polygon) {
  RgbaRaster picture = testing::solid(width, height, kPaper);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      bool inside = true;
      for (std::size_t t = 0; t < polygon.size() && inside; ++t) {
        const Point& a = polygon[t];
        const Point& b = polygon[(t + 1) % polygon.size()];
        inside = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x) >= 0;  // clockwise on screen
      }
      if (!inside) continue;
      std::uint8_t* p = picture.rgba.data() + (std::size_t{y} * width + x) * 4;
      p[0] = 40, p[1] = 40, p[2] = 45;
    }
  }
  return picture;
}

std::vector<Point> rectangle(double left, double top, double right, double bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

TEST(DocumentDetection, ASheetOverTheMiddleHalfIsFoundCornerByCornerClockwise) {
  const RgbaRaster picture = sheet(800, 600, rectangle(200, 150, 600, 450));
  const std::optional<DocumentCorners> found = detect_document(picture);
  ASSERT_TRUE(found);
  const std::array<Point, 4> expected{{{200, 150}, {600, 150}, {600, 450}, {200, 450}}};
  for (std::size_t t = 0; t < 4; ++t) {
    EXPECT_NEAR(found->corners[t].x, expected[t].x, 3) << "corner " << t;
    EXPECT_NEAR(found->corners[t].y, expected[t].y, 3) << "corner " << t;
  }
  EXPECT_GE(found->confidence, 0.5f);
  EXPECT_LE(found->confidence, 1.0f);
  // The corners are what the perspective correction takes.
  EXPECT_TRUE(perspective::validate(found->corners));
}

TEST(DocumentDetection, ALargePictureIsExaminedOnItsGridAndAnsweredInItsOwnPixels) {
  // 4000 × 3000: grid pixels of 3.90625 picture pixels.
  const RgbaRaster picture = sheet(4000, 3000, rectangle(1000, 700, 3100, 2300));
  const std::optional<DocumentCorners> found = detect_document(picture);
  ASSERT_TRUE(found);
  const std::array<Point, 4> expected{{{1000, 700}, {3100, 700}, {3100, 2300}, {1000, 2300}}};
  for (std::size_t t = 0; t < 4; ++t) {
    EXPECT_NEAR(found->corners[t].x, expected[t].x, 12) << "corner " << t;  // three grid pixels
    EXPECT_NEAR(found->corners[t].y, expected[t].y, 12) << "corner " << t;
  }
}

TEST(DocumentDetection, PicturesWithoutASheetHaveNone) {
  const RgbaRaster cases[] = {
      testing::solid(15, 400, {0, 0, 0, 255}),         // too narrow to look at
      testing::solid(400, 15, {0, 0, 0, 255}),         // too low
      testing::solid(640, 480, kPaper),                // no gradient anywhere
      sheet(15, 300, rectangle(4, 75, 11, 225)),       // a sheet, but in too narrow a picture
      sheet(800, 600, rectangle(240, 180, 560, 420)),  // 16 % of the picture: too small
  };
  for (const RgbaRaster& picture : cases) {
    EXPECT_FALSE(detect_document(picture)) << picture.width << "x" << picture.height;
  }
}

TEST(DocumentDetection, ExtremeShapesAndNoisePicturesEndWithNothing) {
  // A strip becomes a grid one pixel high, too thin for any gradient; stripes every other pixel blur to
  // nothing; neither may read outside its buffers.
  RgbaRaster stripes = testing::solid(300, 200, kPaper);
  for (std::size_t i = 0; i < stripes.rgba.size(); i += 8)
    std::fill_n(stripes.rgba.begin() + std::ptrdiff_t(i), 3, 0);
  const RgbaRaster cases[] = {sheet(20000, 16, rectangle(5000, 4, 15000, 12)),
                              sheet(16, 20000, rectangle(4, 5000, 12, 15000)), stripes};
  for (const RgbaRaster& picture : cases) EXPECT_FALSE(detect_document(picture)) << picture.width;
}

TEST(DocumentDetection, ASlantedSheetIsFoundUnlessACornerIsTooSharp) {
  // Parallelograms with a 400-pixel rise, their long sides slanted at the given angle.
  struct Case {
    double degrees;
    bool found;
  };
  for (const Case c : {Case{40, true}, Case{25, false}}) {
    const double run = 400 / std::tan(c.degrees * std::numbers::pi / 180);
    const double base = c.degrees > 30 ? 600 : 640;
    const RgbaRaster picture =
        sheet(1600, 600, {{50 + run, 100}, {50 + run + base, 100}, {50 + base, 500}, {50, 500}});
    EXPECT_EQ(detect_document(picture).has_value(), c.found) << c.degrees;
  }
}

TEST(DocumentGrid, TheLongerSideBecomes1024AndSmallerPicturesStayAsTheyAre) {
  struct Case {
    std::uint32_t width, height, grid_width, grid_height;
    double fx, fy;
  };
  const Case cases[] = {
      {4000, 3000, 1024, 768, 3.90625, 3.90625},
      {1000, 800, 1000, 800, 1, 1},
      {3000, 4000, 768, 1024, 3.90625, 3.90625},
      {2049, 16, 1024, 8, 2049.0 / 1024, 2},
  };
  for (const Case& c : cases) {
    const detect::GrayGrid grid = detect::downscale_gray(testing::solid(c.width, c.height, kPaper));
    EXPECT_EQ(grid.width, c.grid_width);
    EXPECT_EQ(grid.height, c.grid_height);
    EXPECT_EQ(grid.fx, c.fx);
    EXPECT_EQ(grid.fy, c.fy);
    EXPECT_EQ(grid.pixels.size(), std::size_t{c.grid_width} * c.grid_height);
  }
}

TEST(DocumentGrid, AGridPixelAveragesFourByFourSamplesOfGrey) {
  // Grey 200 reads as (77 + 150 + 29) × 200 >> 8 = 200. Grid pixel 0 samples columns 0 to 3 and grid
  // pixel 1 columns 4 to 7, each over rows 0 to 3: one black sample of 16 gives 15 × 200 / 16 = 187.
  RgbaRaster picture = testing::solid(4000, 3000, {200, 200, 200, 255});
  for (std::size_t x : {3, 4}) std::fill_n(picture.rgba.begin() + std::ptrdiff_t(x * 4), 3, 0);
  const detect::GrayGrid grid = detect::downscale_gray(picture);
  EXPECT_EQ(grid.pixels[0], 187);
  EXPECT_EQ(grid.pixels[1], 187);
  EXPECT_EQ(grid.pixels[2], 200);
  EXPECT_EQ(grid.pixels[1024], 200);

  // At full size each grid pixel is its own pixel's weighted grey.
  RgbaRaster colours = testing::solid(3, 1, {255, 0, 0, 255});
  colours.rgba[4] = 0, colours.rgba[5] = 255, colours.rgba[6] = 0;
  colours.rgba[8] = 0, colours.rgba[9] = 0, colours.rgba[10] = 255;
  EXPECT_EQ(detect::downscale_gray(colours).pixels, (std::vector<std::uint8_t>{76, 149, 28}));
}

TEST(DocumentEdges, AStepBecomesAThinEdgeAndAFlatPictureHasNone) {
  const detect::GrayGrid flat = detect::downscale_gray(testing::solid(64, 64, kPaper));
  const detect::Edges none = detect::Edges::compute(flat);
  EXPECT_EQ(std::count(none.map.begin(), none.map.end(), 1), 0);

  const detect::GrayGrid step = detect::downscale_gray(sheet(64, 64, rectangle(32, 0, 64, 64)));
  const detect::Edges edges = detect::Edges::compute(step);
  // One edge pixel a row, beside the step, except in the outer two rows.
  for (std::uint32_t y = 0; y < 64; ++y) {
    int count = 0;
    for (std::uint32_t x = 0; x < 64; ++x) count += edges.at(x, y);
    EXPECT_EQ(count, y < 2 || y > 61 ? 0 : 1) << "row " << y;
    if (y >= 2 && y <= 61) {
      EXPECT_TRUE(edges.at(31, y) || edges.at(32, y)) << "row " << y;
    }
  }
}

TEST(DocumentEdges, TheStrongThresholdIsThe92ndPercentileAndNeverBelow100) {
  std::vector<float> one_to_thousand;
  for (int m = 1; m <= 1000; ++m) one_to_thousand.push_back(float(m));
  struct Case {
    std::vector<float> magnitudes;
    float high;
  };
  const Case cases[] = {
      {{}, 100},
      {{0, 0, 0}, 100},                 // only zeros: no gradient
      {one_to_thousand, 921},           // 920 of 1000 at or below 920: the next bin passes the target
      {{50.5f, 60, 70}, 100},           // raised to the floor
      {{0, 150.9f, 150.2f, 400}, 400},  // zeros do not count; 2 of 3 is not past floor(2.76)
      {{3000, 5000}, 2047},             // the last bin holds everything above it
  };
  for (const Case& c : cases) EXPECT_EQ(detect::high_threshold(c.magnitudes), c.high) << c.magnitudes.size();
}

TEST(DocumentShape, CornerAnglesMustLieWithin30And150Degrees) {
  // A rhombus whose corners alternate between the given angle and its supplement.
  const auto rhombus = [](double degrees) {
    const double c = 100 * std::cos(degrees * std::numbers::pi / 180),
                 s = 100 * std::sin(degrees * std::numbers::pi / 180);
    return detect::Quad{{{0, 0}, {100, 0}, {100 + c, s}, {c, s}}};
  };
  EXPECT_TRUE(detect::corners_square_enough(rhombus(90)));
  EXPECT_TRUE(detect::corners_square_enough(rhombus(30.01)));
  EXPECT_FALSE(detect::corners_square_enough(rhombus(29.99)));
  EXPECT_TRUE(detect::corners_square_enough(rhombus(149.99)));
  EXPECT_FALSE(detect::corners_square_enough(rhombus(150.01)));
  EXPECT_FALSE(detect::corners_square_enough(
      detect::Quad{{{0, 0}, {0, 0}, {10, 10}, {0, 10}}}));  // a side of length 0
  // Corners of 25, 90, 120 and 125 degrees: only the sharp one is out of bounds.
  EXPECT_FALSE(detect::corners_square_enough(detect::Quad{{{0, 0}, {100, 0}, {100, 20}, {74.44, 34.76}}}));
  // Corners of about 56, 157, 56 and 90 degrees: only the blunt one is out of bounds.
  EXPECT_FALSE(detect::corners_square_enough(detect::Quad{{{0, 50}, {50, 40}, {100, 50}, {50, 100}}}));
}

TEST(DocumentShape, TheHullDropsInnerCollinearAndRepeatedPointsAndRunsClockwise) {
  EXPECT_EQ(detect::convex_hull({{4, 4}, {2, 0}, {0, 0}, {2, 2}, {0, 4}, {4, 0}, {0, 0}, {0, 2}}),
            (std::vector<Point>{{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  EXPECT_EQ(detect::convex_hull({{1, 1}, {1, 1}, {2, 2}}), std::vector<Point>{});
  EXPECT_EQ(detect::convex_hull({{0, 0}, {1, 1}, {2, 2}, {3, 3}}), (std::vector<Point>{{0, 0}, {3, 3}}));
}

TEST(DocumentShape, TheBestQuadrilateralIsTheLargestOnTheHull) {
  // A square with a slight bulge on its left side: dropping the bulge leaves the largest quadrilateral.
  const std::vector<Point> hull{{-1, 5}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(detect::best_quad(hull), (detect::Quad{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}));
  // A hexagon of area 48 has several quadrilaterals of the largest area, 32: the first one met wins.
  const std::vector<Point> hexagon{{0, 4}, {2, 0}, {6, 0}, {8, 4}, {6, 8}, {2, 8}};
  EXPECT_EQ(detect::best_quad(hexagon), (detect::Quad{{{0, 4}, {2, 0}, {6, 0}, {6, 8}}}));
  EXPECT_EQ(detect::best_quad({{0, 0}, {1, 0}, {1, 1}}), std::nullopt);
}

TEST(DocumentShape, SupportIsTheShareOfSamplesNearAnEdge) {
  detect::Edges edges{40, 40, std::vector<std::uint8_t>(40 * 40, 0)};
  for (std::size_t x = 10; x <= 30; ++x) edges.map[10 * 40 + x] = 1;  // the top side only
  const detect::Quad square{{{10, 10}, {30, 10}, {30, 30}, {10, 30}}};
  // 21 samples a side: the whole top, and on each upright side the four within three rows of the top.
  EXPECT_EQ(detect::edge_support(square, edges), 29.0f / 84.0f);
  for (std::size_t y = 10; y <= 30; ++y)
    edges.map[y * 40 + 10] = edges.map[y * 40 + 30] = edges.map[30 * 40 + y] = 1;
  EXPECT_EQ(detect::edge_support(square, edges), 1.0f);
}

TEST(DocumentShape, CornersComeClockwiseFromTheTopLeftInPicturePixels) {
  detect::GrayGrid grid;
  grid.fx = 2, grid.fy = 3;
  // Given anticlockwise and starting elsewhere: reversed, then started at the smallest x + y; grid pixel
  // centres scaled, and kept inside 21 × 30.
  const DocumentCorners corners =
      detect::order_corners({{{10, 0}, {0, 0}, {0, 10}, {10, 10}}}, 1.25f, grid, 21, 30);
  EXPECT_EQ(corners.corners, (std::array<Point, 4>{{{1, 1.5}, {21, 1.5}, {21, 30}, {1, 30}}}));
  EXPECT_EQ(corners.confidence, 1.0f);
}

}  // namespace
}  // namespace lv_edit
