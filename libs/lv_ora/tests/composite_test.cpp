/*
 * Checks the compositor and the thumbnail scaler against worked-out pixels, a second computation
 * of the blending formula and a pinned checksum. Pictures are mostly generated so that a pixel's
 * value gives away its source; composite_layers gets a window and a stack, bottom layer first, and
 * the straight-alpha bytes that come out are compared exactly. The tests go from single pixels to
 * clipping, then to every value under every alpha and to a whole overlapping stack. The thumbnail
 * tests reuse the generators for size, plain copying and averaging.
 */
#include "lv_ora/composite.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "premultiplied.hpp"
#include "test_rasters.hpp"

namespace lv_ora {
namespace {

using test::filled;
using test::generated;
using test::layer_of;
using test::pixel_at;
using test::Rgba;

// The defaults describe an ordinary visible layer, so a table row names only what it changes.
struct Top {
  Rgba pixel;
  Blend blend = Blend::Normal;
  float opacity = 1.0f;
  bool visible = true;
};

// One backdrop pixel (none when the stack starts empty) and one layer above it.
Rgba one_pixel(std::optional<Rgba> backdrop, const Top& top) {
  std::vector<Layer> layers;
  if (backdrop) layers.push_back(layer_of(filled(1, 1, *backdrop)));
  Layer layer = layer_of(filled(1, 1, top.pixel));
  layer.blend = top.blend;
  layer.opacity = top.opacity;
  layer.visible = top.visible;
  layers.push_back(std::move(layer));
  return pixel_at(composite_layers(1, 1, layers, 0, 0), 0, 0);
}

TEST(Composite, SinglePixelTable) {
  // Ordered comparisons with NaN are false, so a skip written as `opacity <= 0` would let such a
  // layer through.
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const Rgba blue{0, 0, 255, 255};
  // Half over half, worked through: both alphas are 128 / 255 = 0.502, so the result's alpha is
  // 0.502 + 0.502 x 0.498 = 0.752, or 192. Red is 0.502 / 0.752, or 170, and blue 0.250 / 0.752,
  // or 85. Opacity is clamped before it meets the alpha: 2.5 with alpha 128 stays 128, where
  // clamping the product would give 255.
  const struct {
    std::string what;
    std::optional<Rgba> backdrop;
    Top top;
    // A blend mode acts only on the share the backdrop covers. White multiplied over blue of alpha
    // 128 turns blue for 0.502 of its area and stays white for 0.498, so red ends at 0.502 x 0.498
    // / 0.752 = 0.332, or 85.
    Rgba expected;
  } cases[] = {
      {"half-transparent white alone keeps its alpha", {}, {{255, 255, 255, 128}}, {255, 255, 255, 128}},
      {"transparent source leaves nothing", {}, {{90, 10, 200, 0}}, {0, 0, 0, 0}},
      {"opaque normal replaces", blue, {{255, 0, 0, 255}}, {255, 0, 0, 255}},
      {"half opacity over black",
       Rgba{0, 0, 0, 255},
       {{255, 255, 255, 255}, Blend::Normal, 0.5f},
       {128, 128, 128, 255}},
      {"opacity above one counts as one", blue, {{255, 0, 0, 255}, Blend::Normal, 2.5f}, {255, 0, 0, 255}},
      {"opacity above one keeps partial alpha",
       {},
       {{255, 0, 0, 128}, Blend::Normal, 2.5f},
       {255, 0, 0, 128}},
      {"hidden layer skipped", blue, {{255, 0, 0, 255}, Blend::Normal, 1.0f, false}, blue},
      {"zero opacity skipped", blue, {{255, 0, 0, 255}, Blend::Normal, 0.0f}, blue},
      {"negative opacity skipped", blue, {{255, 0, 0, 255}, Blend::Normal, -0.5f}, blue},
      {"NaN opacity skipped", blue, {{255, 0, 0, 255}, Blend::Normal, kNaN}, blue},
      {"half over half", Rgba{0, 0, 255, 128}, {{255, 0, 0, 128}}, {170, 0, 85, 192}},
      {"multiply opaque",
       Rgba{255, 128, 0, 255},
       {{128, 255, 255, 255}, Blend::Multiply},
       {128, 128, 0, 255}},
      {"screen opaque", Rgba{128, 0, 0, 255}, {{128, 0, 255, 255}, Blend::Screen}, {192, 0, 255, 255}},
      {"multiply over half backdrop",
       Rgba{0, 0, 255, 128},
       {{255, 255, 255, 128}, Blend::Multiply},
       {85, 85, 255, 192}},
      {"screen over half backdrop",
       Rgba{0, 0, 255, 128},
       {{255, 255, 255, 128}, Blend::Screen},
       {170, 170, 255, 192}},
      {"multiply over nothing draws as normal", {}, {{10, 20, 30, 200}, Blend::Multiply}, {10, 20, 30, 200}},
      {"screen over nothing draws as normal", {}, {{10, 20, 30, 200}, Blend::Screen}, {10, 20, 30, 200}},
      {"multiply over a transparent layer draws as normal",
       Rgba{255, 255, 255, 0},
       {{10, 20, 30, 200}, Blend::Multiply},
       {10, 20, 30, 200}},
  };
  for (const auto& c : cases) EXPECT_EQ(one_pixel(c.backdrop, c.top), c.expected) << c.what;
}

TEST(Composite, EmptyStackAndEmptyCanvas) {
  const lv_engine::Raster clear = composite_layers(3, 2, {}, 0, 0);
  EXPECT_EQ(clear.width, 3u);
  EXPECT_EQ(clear.height, 2u);
  EXPECT_EQ(clear.rgba, std::vector<std::uint8_t>(24, 0));
  const std::vector<Layer> layers{layer_of(filled(4, 4, {1, 2, 3, 255}))};
  // With either side zero there are no pixels to store, and the buffer is empty whatever the
  // layers hold.
  EXPECT_TRUE(composite_layers(0, 5, layers, 0, 0).rgba.empty());
  EXPECT_TRUE(composite_layers(5, 0, layers, 0, 0).rgba.empty());
}

// Every pixel tells where it came from, so a misplaced read shows up as a wrong value.
lv_engine::Raster coordinates(std::uint32_t width, std::uint32_t height) {
  // Red holds the column and green the row, each cut to eight bits, so positions stay distinct
  // only up to 256 in each direction.
  return generated(width, height, [](std::uint32_t x, std::uint32_t y) {
    return Rgba{std::uint8_t(x), std::uint8_t(y), 7, 255};
  });
}

TEST(Composite, OriginSelectsTheCanvasWindow) {
  const std::vector<Layer> layers{layer_of(coordinates(30, 30))};
  // The origin is the canvas position of the window's top left pixel. Its two parts differ, so
  // swapped axes would be noticed.
  const lv_engine::Raster window = composite_layers(5, 5, layers, 10, 20);
  ASSERT_EQ(window.rgba.size(), 5u * 5 * 4);
  for (std::uint32_t r = 0; r < 5; ++r) {
    for (std::uint32_t c = 0; c < 5; ++c)
      EXPECT_EQ(pixel_at(window, c, r), (Rgba{std::uint8_t(10 + c), std::uint8_t(20 + r), 7, 255}));
  }
}

TEST(Composite, LayersAreClippedToTheWindow) {
  const Rgba none{0, 0, 0, 0};
  // An output pixel reads the layer at output + origin - position. In the first row, (1, 1) reads
  // column 1 + 0 + 2 = 3 and row 1 + 0 + 3 = 4, while (3, 0) would read column 5 of a layer 4 wide
  // and stays empty. The layers wholly outside lie flush against the window's edge, the closest
  // position that must draw nothing.
  const struct {
    std::string what;
    std::int32_t x, y;
    std::uint32_t width, height;
    std::int64_t origin_x, origin_y;
    // canvas pixel (1, 1) and (3, 0) of a 4 x 2 output
    Rgba at_1_1, at_3_0;
  } cases[] = {
      {"negative position clips left and top", -2, -3, 4, 5, 0, 0, {3, 4, 7, 255}, none},
      {"right part beyond the canvas", 2, 0, 9, 9, 0, 0, none, {1, 0, 7, 255}},
      {"wholly right of the window", 4, 0, 3, 3, 0, 0, none, none},
      {"wholly below the window", 0, 2, 3, 3, 0, 0, none, none},
      {"wholly left of the window", -3, 0, 3, 3, 0, 0, none, none},
      {"zero width", 0, 0, 0, 3, 0, 0, none, none},
      {"zero height", 0, 0, 3, 0, 0, 0, none, none},
      {"negative origin", 0, 0, 4, 4, -2, 0, none, {1, 0, 7, 255}},
  };
  for (const auto& c : cases) {
    const std::vector<Layer> layers{layer_of(coordinates(c.width, c.height), c.x, c.y)};
    const lv_engine::Raster out = composite_layers(4, 2, layers, c.origin_x, c.origin_y);
    EXPECT_EQ(pixel_at(out, 1, 1), c.at_1_1) << c.what;
    EXPECT_EQ(pixel_at(out, 3, 0), c.at_3_0) << c.what;
  }
}

TEST(Composite, PicturesWhoseBufferDisagreesWithTheirSizeAreDrawnAsNothing) {
  // -4 leaves one pixel too many, 4 drops the last one, and 400 empties the 10 x 10 buffer
  // altogether.
  for (const int missing : {-4, 4, 400}) {
    Layer layer = layer_of(filled(10, 10, {9, 9, 9, 255}));
    layer.pixels.rgba.resize(layer.pixels.rgba.size() - missing);
    const std::vector<Layer> layers{layer};
    EXPECT_EQ(composite_layers(10, 10, layers, 0, 0).rgba, std::vector<std::uint8_t>(400, 0)) << missing;
    // 300 is wider than the 256 a thumbnail keeps, so this picture would have to be scaled, not
    // merely copied.
    lv_engine::Raster big = filled(300, 2, {9, 9, 9, 255});
    big.rgba.resize(big.rgba.size() - missing);
    EXPECT_TRUE(thumbnail(big).rgba.empty()) << missing;
  }
}

TEST(Composite, DocumentCoversItsCanvasBottomLayerFirst) {
  Document document{3, 2, {}};
  document.layers.push_back(layer_of(filled(3, 2, {0, 0, 255, 255})));
  // Covers the bottom right pixel alone; red there shows that later layers are drawn above earlier
  // ones.
  document.layers.push_back(layer_of(filled(1, 1, {255, 0, 0, 255}), 2, 1));
  const lv_engine::Raster out = composite(document);
  EXPECT_EQ(out.width, 3u);
  EXPECT_EQ(out.height, 2u);
  EXPECT_EQ(pixel_at(out, 2, 1), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel_at(out, 1, 1), (Rgba{0, 0, 255, 255}));
}

// Every colour value under every alpha, each channel a different value.
lv_engine::Raster every_value_and_alpha() {
  // The column is the value and the row the alpha, so the test below finds each pair at (v, a).
  // All three channel formulas map the 256 values one to one, so each channel meets every value
  // under every alpha.
  return generated(256, 256, [](std::uint32_t v, std::uint32_t a) {
    return Rgba{std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v ^ 0x5a), std::uint8_t(a)};
  });
}

// A lone pixel as the formula makes it: premultiplied by the clamped opacity, then stored straight.
Rgba by_the_formula(const Rgba& pixel, float opacity) {
  // Uses the same table and store_straight as declared for the compositor's premultiplied pixels,
  // so it checks how they are combined. No blend term is needed, since over an empty canvas
  // Multiply and Screen draw as Normal.
  const float as = kUnit[pixel[3]] * std::min(opacity, 1.0f);
  Rgba stored;
  store_straight(Premultiplied{as * kUnit[pixel[0]], as * kUnit[pixel[1]], as * kUnit[pixel[2]], as},
                 stored.data());
  return stored;
}

// A lone layer comes out of the compositor as the formula has it, in every blend mode, whether it is
// copied (nothing dims it) or blended (dimmed by the least step below one); and undimmed, the formula
// gives back the layer's own pixels: each colour c = αs × Cs divided by α = αs is Cs again.
TEST(Composite, ALoneLayerComesOutAsTheFormulaHasIt) {
  const lv_engine::Raster picture = every_value_and_alpha();
  const float just_under_one = std::nextafter(1.0f, 0.0f);
  for (const Blend blend : {Blend::Normal, Blend::Multiply, Blend::Screen}) {
    for (const float opacity : {1.0f, 2.5f, just_under_one}) {
      SCOPED_TRACE(std::string(op_name(blend)) + " at " + std::to_string(opacity));
      Layer layer = layer_of(picture);
      layer.blend = blend;
      layer.opacity = opacity;
      const lv_engine::Raster out = composite_layers(256, 256, std::span(&layer, 1), 0, 0);
      for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t v = 0; v < 256; ++v) {
          const Rgba own = pixel_at(picture, v, a);
          const Rgba expected = by_the_formula(own, opacity);
          ASSERT_EQ(pixel_at(out, v, a), expected) << "value " << v << ", alpha " << a;
          // Here the formula itself is held against the source picture, which catches an error
          // that both computations share. At alpha 0 the colour cannot be recovered, so four zeros
          // are expected.
          if (opacity >= 1.0f) {
            ASSERT_EQ(expected, (a == 0 ? Rgba{0, 0, 0, 0} : own)) << "value " << v << ", alpha " << a;
          }
        }
      }
    }
  }
}

// Layers that cover each other in every way: alone or stacked, whole or dimmed, transparent or
// opaque, each blend mode, clipped at every edge. The bytes are those of the formula applied pixel by
// pixel, checked once and pinned.
TEST(Composite, OverlappingLayersOfEveryKindKeepTheirBytes) {
  const auto noise = [](std::uint32_t seed) {
    // The seed is captured by value because the inner function outlives the call that made it. It
    // shifts the noise by that many rows, so the layers do not repeat each other.
    return [seed](std::uint32_t x, std::uint32_t y) {
      const std::uint32_t h = (x * 2654435761u) ^ ((y + seed) * 40503u + 12345u) * 2246822519u;
      const std::uint8_t alpha = h % 5 == 0 ? 0 : h % 5 == 1 ? 255 : std::uint8_t(h >> 24);
      return Rgba{std::uint8_t(h), std::uint8_t(h >> 8), std::uint8_t(h >> 16), alpha};
    };
  };
  std::vector<Layer> layers;
  // The window below spans x from -3 to 92 and y from 2 to 65. The second layer, x from -10 to 29
  // and y from 5 to 74, is cut at the left and bottom; the third, x from 60 to 109 and y from -8
  // to 11, at the right and top.
  const struct {
    std::uint32_t width, height;
    std::int32_t x, y;
    float opacity;
    Blend blend;
  } stack[] = {
      {90, 60, 0, 0, 1.0f, Blend::Normal},     {40, 70, -10, 5, 1.0f, Blend::Multiply},
      {50, 20, 60, -8, 0.6f, Blend::Screen},   {30, 30, 20, 20, 2.5f, Blend::Normal},
      {100, 3, -5, 57, 0.3f, Blend::Multiply}, {12, 12, 85, 50, 1.0f, Blend::Screen},
  };
  for (std::uint32_t i = 0; i < std::size(stack); ++i) {
    Layer layer = layer_of(generated(stack[i].width, stack[i].height, noise(i)), stack[i].x, stack[i].y);
    layer.opacity = stack[i].opacity;
    layer.blend = stack[i].blend;
    layers.push_back(std::move(layer));
  }
  const lv_engine::Raster out = composite_layers(96, 64, layers, -3, 2);
  // Covers all 96 x 64 x 4 = 24,576 bytes, so a change in rounding that alters a single byte fails
  // here, without telling where. Pin a new value only after checking the new bytes against the
  // formula.
  EXPECT_EQ(crc32_z(0, out.rgba.data(), out.rgba.size()), 432921293u);
}

TEST(Thumbnail, Sizes) {
  // The longer side comes down to 256 and the other is scaled with it, rounded, and kept at 1 or
  // more: 1000 x 10 gives 10 x 256 / 1000 = 2.56, so 3, and 10000 x 1 gives 0.03, raised to 1.
  // Smaller pictures are not enlarged.
  const struct {
    std::uint32_t width, height, tw, th;
  } cases[] = {
      {256, 256, 256, 256}, {100, 30, 100, 30},   {1000, 10, 256, 3}, {10000, 1, 256, 1},
      {512, 512, 256, 256}, {300, 1000, 77, 256}, {257, 2, 256, 2},   {1, 5000, 1, 256},
  };
  for (const auto& c : cases) {
    const lv_engine::Raster small = thumbnail(filled(c.width, c.height, {10, 200, 30, 77}));
    EXPECT_EQ(small.width, c.tw) << c.width << "x" << c.height;
    EXPECT_EQ(small.height, c.th) << c.width << "x" << c.height;
    // A uniform picture stays uniform only when every target pixel's weights add up to one.
    EXPECT_EQ(small.rgba, filled(c.tw, c.th, {10, 200, 30, 77}).rgba) << c.width << "x" << c.height;
  }
}

TEST(Thumbnail, SmallPictureIsAnIdenticalCopy) {
  const lv_engine::Raster picture = coordinates(100, 30);
  EXPECT_EQ(thumbnail(picture).rgba, picture.rgba);
}

TEST(Thumbnail, HalvingAveragesEachBlockPremultiplied) {
  // Blocks of 2 x 2 alternate between four colours and a half-covered red.
  const Rgba corners[2][2] = {{{255, 0, 0, 255}, {0, 0, 255, 255}}, {{0, 255, 0, 255}, {255, 255, 255, 255}}};
  const lv_engine::Raster picture = generated(512, 512, [&](std::uint32_t x, std::uint32_t y) -> Rgba {
    if ((x / 2 + y / 2) % 2 == 0) return corners[y % 2][x % 2];
    return x % 2 == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 0};
  });
  const lv_engine::Raster small = thumbnail(picture);
  ASSERT_EQ(small.width, 256u);
  for (std::uint32_t y = 0; y < 256; ++y) {
    for (std::uint32_t x = 0; x < 256; ++x) {
      // The second kind of block has two opaque red pixels and two clear ones. Its alpha averages
      // to 127.5, stored as 128, and red stays 255 because colours are weighted by alpha;
      // averaging straight values would darken it to 128.
      const Rgba expected = (x + y) % 2 == 0 ? Rgba{128, 128, 128, 255} : Rgba{255, 0, 0, 128};
      ASSERT_EQ(pixel_at(small, x, y), expected) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace lv_ora
