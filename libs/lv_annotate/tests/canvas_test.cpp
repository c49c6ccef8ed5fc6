#include "raster/canvas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "raster/finish.hpp"
#include "raster/shadow.hpp"

namespace lv_annotate::raster {
namespace {

using model::Color;

Canvas white_canvas(std::uint32_t width, std::uint32_t height) { return Canvas(width, height); }

// A pixel of a white picture once the canvas's marks are laid down on it.
std::array<std::uint8_t, 4> px(const Canvas& canvas, std::uint32_t x, std::uint32_t y) {
  Pixmap map = Pixmap::transparent(canvas.width, canvas.height);
  std::fill(map.data.begin(), map.data.end(), 255);
  canvas.marks.lay_down(map, RowSpan{});
  const std::uint8_t* p = map.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

constexpr Color kClear{0, 0, 0, 0};

TEST(BlurAlpha, ThreeBoxPassesSpreadASinglePoint) {
  std::vector<std::uint8_t> plane(7 * 7, 0);
  plane[3 * 7 + 3] = 255;
  const auto untouched = plane;
  blur_alpha(plane, 7, 7, 0.25);
  EXPECT_EQ(plane, untouched);
  blur_alpha(plane, 7, 7, 0.5);  // all three boxes of size 1
  EXPECT_EQ(plane, untouched);
  blur_alpha(std::span<std::uint8_t>{}, 0, 7, 4.0);

  // Sigma 1: boxes of 1, 1 and 3; the row pass gives 85s, the column pass (85 + 1) / 3.
  blur_alpha(plane, 7, 7, 1.0);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) {
      const bool inside = std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1;
      EXPECT_EQ(plane[y * 7 + x], inside ? 28 : 0) << x << "," << y;
    }
  }
}

TEST(BlurAlpha, FadesTowardsTransparentAtThePlanesEdges) {
  std::vector<std::uint8_t> plane(5 * 5, 255);
  blur_alpha(plane, 5, 5, 1.0);
  EXPECT_EQ(plane[2 * 5 + 2], 255);
  EXPECT_EQ(plane[2 * 5 + 0], 170);  // (255 + 255 + 1) / 3: the value beyond the edge counts as 0
  EXPECT_LT(plane[0], plane[2 * 5 + 0]);
}

// Box blurs of the given radii, each value the rounded mean of its whole window summed afresh.
std::vector<std::uint8_t> windowed_blur(std::vector<std::uint8_t> plane, std::size_t width, std::size_t height,
                                        std::initializer_list<int> radii) {
  const auto pass = [&](int r, std::size_t lines, std::size_t count, auto at) {
    std::vector<std::uint8_t> out(plane.size());
    for (std::size_t line = 0; line < lines; ++line) {
      for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t sum = 0;
        for (long j = static_cast<long>(i) - r; j <= static_cast<long>(i) + r; ++j) {
          if (j >= 0 && j < static_cast<long>(count)) sum += plane[at(line, static_cast<std::size_t>(j))];
        }
        out[at(line, i)] = static_cast<std::uint8_t>((sum + r) / (2 * r + 1));
      }
    }
    plane = out;
  };
  for (const int r : radii) {
    pass(r, height, width, [&](std::size_t y, std::size_t x) { return y * width + x; });
    pass(r, width, height, [&](std::size_t x, std::size_t y) { return y * width + x; });
  }
  return plane;
}

TEST(BlurAlpha, GivesTheRoundedMeansOfItsBoxesOnPlanesOfAnyShape) {
  struct Case {
    double sigma;
    std::initializer_list<int> radii;  // of its three boxes
  };
  const Case cases[] = {{1.0, {0, 0, 1}}, {2.0, {1, 1, 2}}, {5.0, {4, 4, 5}}, {20.0, {19, 19, 20}}};
  const std::pair<std::uint32_t, std::uint32_t> shapes[] = {{1, 1},   {1, 50},   {50, 1},
                                                             {7, 7},   {33, 17},  {70, 41},
                                                             {200, 3}, {3, 200}, {150, 150}};
  std::mt19937 random(7);
  for (const auto& [sigma, radii] : cases) {
    for (const auto& [width, height] : shapes) {
      // Full (the largest sums), noisy, and mostly empty with values in one in 40 (lone values, rows and
      // strips of columns with nothing in them, values at the edges).
      for (const int zeros_in : {0, 3, 40}) {
        SCOPED_TRACE(testing::Message() << sigma << " " << width << "x" << height << " " << zeros_in);
        std::vector<std::uint8_t> plane(std::size_t{width} * height, 255);
        for (auto& v : plane) {
          if (zeros_in == 3) v = random() % 3 == 0 ? 0 : static_cast<std::uint8_t>(random());
          if (zeros_in == 40) v = random() % 40 == 0 ? static_cast<std::uint8_t>(random() | 1) : 0;
        }
        const auto expected = windowed_blur(plane, width, height, radii);
        blur_alpha(plane, width, height, sigma);
        EXPECT_EQ(plane, expected);
      }
    }
  }
}

TEST(Darken, EveryChannelValueUnderEveryPlaneValueIsThePixelDarkenedAlone) {
  const float strengths[] = {0.0f, 0.35f / 255.0f, 255 * kShadowStrength / 255.0f / 255.0f,
                             kShadowStrength / 255.0f / 255.0f, 1 / 255.0f, 0.01f, 0.5f / 128};
  for (const float strength : strengths) {
    SCOPED_TRACE(strength);
    // Column v, row b: channels v, 255 - v, v / 2 and v under plane value b.
    Pixmap canvas = Pixmap::transparent(256, 256);
    std::vector<std::uint8_t> plane(256 * 256);
    for (std::uint32_t b = 0; b < 256; ++b) {
      for (std::uint32_t v = 0; v < 256; ++v) {
        std::uint8_t* p = canvas.pixel(v, b);
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(255 - v);
        p[2] = static_cast<std::uint8_t>(v / 2);
        p[3] = static_cast<std::uint8_t>(v);
        plane[b * 256 + v] = static_cast<std::uint8_t>(b);
      }
    }
    const Pixmap before = canvas;
    darken(canvas, {0, 0, 256, 256}, plane, *darken_table(strength));
    std::size_t differing = 0;
    for (std::uint32_t b = 0; b < 256; ++b) {
      for (std::uint32_t v = 0; v < 256; ++v) {
        const std::uint8_t* was = before.pixel(v, b);
        const auto expected = darkened({was[0], was[1], was[2], was[3]}, static_cast<std::uint8_t>(b), strength);
        differing += !std::equal(expected.begin(), expected.end(), canvas.pixel(v, b));
      }
    }
    EXPECT_EQ(differing, 0u);
  }
}

TEST(Darken, RoundsHalvesUpAndReachesOpaqueBlack) {
  using Px = std::array<std::uint8_t, 4>;
  // Coverage one half exactly: 1 × 0.5 and 3 × 0.5 round up, as does the alpha 0 + 127.5.
  EXPECT_EQ(darkened({1, 3, 255, 0}, 128, 0.5f / 128), (Px{1, 2, 128, 128}));
  EXPECT_EQ(darkened({10, 20, 30, 40}, 255, 1 / 255.0f), (Px{0, 0, 0, 255}));
  EXPECT_EQ(darkened({10, 20, 30, 40}, 0, 0.01f), (Px{10, 20, 30, 40}));
  EXPECT_EQ(darkened({10, 20, 30, 40}, 200, 0.01f), (Px{0, 0, 0, 255}));  // coverage past one
}

TEST(Darken, TablesAreSharedPerStrengthAndStayRightWhenManyStrengthsCome) {
  const auto first = darken_table(0.001f);
  EXPECT_EQ(darken_table(0.001f), first);
  EXPECT_NE(darken_table(0.002f), first);
  for (int i = 0; i < 40; ++i) darken_table(i * 1e-5f);
  const auto again = darken_table(0.001f);
  const DarkenTable fresh(0.001f);
  EXPECT_EQ(again->colour, fresh.colour);
  EXPECT_EQ(again->alpha, fresh.alpha);
}

TEST(SetRotation, WholeTurnsAreDroppedAndNonFiniteAnglesRefused) {
  Canvas a = white_canvas(4, 4), b = white_canvas(4, 4);
  ASSERT_TRUE(set_rotation(a, 450, 10, 20));
  ASSERT_TRUE(set_rotation(b, 90, 10, 20));
  EXPECT_EQ(a.transform, b.transform);
  const Vec2 turned = b.transform.apply({11, 20});  // a quarter turn clockwise on the screen: right goes down
  EXPECT_NEAR(turned.x, 10, 1e-5);
  EXPECT_NEAR(turned.y, 21, 1e-5);

  ASSERT_TRUE(set_rotation(a, -90, 1, 2));
  ASSERT_TRUE(set_rotation(b, 270, 1, 2));
  EXPECT_EQ(a.transform, b.transform);
  ASSERT_TRUE(set_rotation(a, 360, 1, 2));
  EXPECT_TRUE(a.transform.is_identity());

  ASSERT_TRUE(set_rotation(a, 30, 1, 2));
  const Transform before = a.transform;
  EXPECT_FALSE(set_rotation(a, NAN, 1, 2));
  EXPECT_FALSE(set_rotation(a, INFINITY, 1, 2));
  EXPECT_EQ(a.transform, before);
}

TEST(CanvasBbox, IsClippedToThePictureAndWidenedByStrokesAndMargins) {
  const Canvas canvas = white_canvas(100, 50);
  const std::vector<Op> left_of_picture{Op::fill(Path::rectangle(-30, 10, 20, 10))};
  EXPECT_FALSE(canvas.bbox(left_of_picture, 0, 0));
  const std::vector<Op> wide{Op::fill(Path::rectangle(-30, 10, 200, 10))};
  EXPECT_EQ(canvas.bbox(wide, 0, 0), (PixelBox{0, 10, 100, 20}));
  const std::vector<Op> stroked{Op::stroke(Path::rectangle(10, 10, 10, 10), 4)};
  EXPECT_EQ(canvas.bbox(stroked, 1, 3), (PixelBox{7, 7, 23, 26}));
  const std::vector<Op> not_a_number{Op::fill(Path::rectangle(NAN, 10, 5, 5))};
  EXPECT_FALSE(canvas.bbox(not_a_number, 0, 0));
}

TEST(CanvasMayReach, IsTheBoxThroughTheTransformWidenedByTheReachMeetingThePicture) {
  struct Case {
    const char* name;
    double rotation;
    Bounds box;
    float reach;
    bool reaches;
  };
  const Case cases[] = {
      {"inside", 0, {10, 10, 20, 20}, 0, true},
      {"left, exactly the reach away", 0, {-30, 10, -5, 20}, 5, true},
      {"left, just beyond the reach", 0, {-30, 10, -5.01f, 20}, 5, false},
      {"right, exactly the reach away", 0, {105, 10, 130, 20}, 5, true},
      {"right, just beyond the reach", 0, {105.01f, 10, 130, 20}, 5, false},
      {"above, just beyond the reach", 0, {10, -30, 20, -5.01f}, 5, false},
      {"below, exactly the reach away", 0, {10, 55, 20, 70}, 5, true},
      {"below, just beyond the reach", 0, {10, 55.01f, 20, 70}, 5, false},
      {"wider than the picture", 0, {-1000, 10, 1000, 20}, 0, true},
      // Turned a quarter about (50, 25): the box far to the right lands below the picture, and one
      // far above lands to its right.
      {"right of the picture, turned into view", 90, {60, 20, 70, 30}, 0, true},
      {"right of the picture, turned below it", 90, {150, 20, 160, 30}, 0, false},
      {"above the picture, turned into view", 90, {40, -20, 60, -10}, 0, true},
      {"a corner not a number", 0, {NAN, -500, -400, -400}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas = white_canvas(100, 50);
    ASSERT_TRUE(set_rotation(canvas, c.rotation, 50, 25));
    EXPECT_EQ(canvas.may_reach(c.box, c.reach), c.reaches);
  }
}

TEST(Finish, AnOpaqueShapeCastsAShadowBelowItAtMost35PercentDark) {
  Canvas canvas = white_canvas(40, 40);
  const Color blue{0, 0, 255, 255};
  canvas.finish(Finish::filled(Path::rectangle(10, 10, 10, 10), blue, kClear, 1, 2));
  EXPECT_EQ(px(canvas, 15, 15), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  int darkest = 255, rows_below = 0, rows_above = 0;
  for (std::uint32_t y = 0; y < 40; ++y) {
    const int value = px(canvas, 15, y)[0];
    if (y >= 10 && y < 20) continue;
    darkest = std::min(darkest, value);
    if (value < 255) (y < 10 ? rows_above : rows_below) += 1;
  }
  EXPECT_GE(darkest, 165);  // 255 × (1 − 0.35), rounded down
  EXPECT_LT(darkest, 255);
  EXPECT_GT(rows_below, rows_above);
  EXPECT_FALSE(canvas.shadow_skipped);
}

TEST(Finish, FullyTransparentBodiesPaintNothingNotEvenTheirRing) {
  Canvas canvas = white_canvas(20, 20);
  canvas.finish(Finish::filled(Path::rectangle(5, 5, 5, 5), kClear, Color{255, 0, 0, 255}, 2, 2));
  EXPECT_TRUE(canvas.marks.empty());
}

TEST(Finish, AnInvisibleRingIsLeftOutOfTheSilhouette) {
  const Path path = Path::rectangle(0, 0, 10, 10);
  const Finish stroked = Finish::stroked(path, StrokeStyle{{0, 0, 0, 255}, 4}, std::nullopt, kClear, 1, 1);
  EXPECT_TRUE(stroked.halo.empty());
  ASSERT_EQ(stroked.silhouette.size(), 1u);  // the stroke itself
  EXPECT_TRUE(std::holds_alternative<Op::Stroke>(stroked.silhouette[0].shape));
  const Finish ringed =
      Finish::stroked(path, StrokeStyle{{0, 0, 0, 255}, 4}, std::nullopt, {255, 255, 255, 255}, 1, 1);
  EXPECT_EQ(ringed.halo.size(), 1u);
  EXPECT_EQ(ringed.silhouette.size(), 1u);  // the ring, which covers the stroke
}

TEST(Finish, HalfTransparentFillAndStrokeMakeOneTranslucentLayer) {
  Canvas canvas = white_canvas(60, 60);
  const model::Stroke stroke{{0, 0, 255, 128}, 6};
  finish_shape(canvas, Path::rectangle(10, 10, 40, 40), stroke, Color{255, 0, 0, 128}, kClear);
  // Inside the fill only, and where the stroke's inner half lies over the fill.
  const auto fill_only = px(canvas, 30, 30);
  const auto overlap = px(canvas, 30, 11);
  // One layer at 50 %: the stroke replaces the fill inside the layer, so the overlap shows blue over the
  // (shadowed) white exactly as the fill shows red over it; two layers would darken its green by half.
  EXPECT_NEAR(overlap[1], fill_only[1], 2);
  EXPECT_NEAR(overlap[2], fill_only[0], 2);
  EXPECT_NEAR(overlap[0], fill_only[2], 2);
  EXPECT_GT(fill_only[1], 90);
}

TEST(Finish, BodyColoursKeepTheirAlphaRelativeToTheMostOpaque) {
  Canvas canvas = white_canvas(40, 20);
  Finish f;
  f.halo_color = kClear;
  f.shadow = 0;
  f.add_body(Op::fill(Path::rectangle(0, 0, 10, 10)), {0, 0, 0, 64});
  f.add_body(Op::fill(Path::rectangle(20, 0, 10, 10)), {0, 0, 0, 128});
  EXPECT_EQ(f.opacity, 128);
  canvas.finish(f);
  // Both under the same shadow; black at alpha 64 and 128 over it.
  const int shadowed = 255 - static_cast<int>(std::lround(255 * 128 * 0.35 / 255));
  EXPECT_NEAR(px(canvas, 5, 5)[0], shadowed * (255 - 64) / 255, 2);
  EXPECT_NEAR(px(canvas, 25, 5)[0], shadowed * (255 - 128) / 255, 2);
}

TEST(FinishShape, ScalesRingAndShadowToTheStroke) {
  Canvas canvas = white_canvas(40, 40);
  // A stroke of width 0 still counts as absent: the fill gets a ring of one pixel.
  finish_shape(canvas, Path::rectangle(10, 10, 10, 10), model::Stroke{{0, 0, 0, 255}, 0},
               Color{0, 0, 255, 255}, Color{255, 0, 0, 255});
  EXPECT_EQ(px(canvas, 15, 15), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(px(canvas, 15, 9)[0], 255);  // the ring's colour just above the top edge
  EXPECT_LT(px(canvas, 15, 9)[1], 64);
  EXPECT_EQ(px(canvas, 15, 7), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));  // beyond ring and shadow
}

}  // namespace
}  // namespace lv_annotate::raster
