/*
 * Checks that moving pictures held as separate channel planes yields exactly the bytes that the
 * bilinear draw_pixmap yields on interleaved pixels, and that halo_silhouette matches a ring built
 * from such draws. Seeded generators make the pictures, planes_of turns pixel maps into planes,
 * and each comparison sets the plane result against a reference drawn from the same starting
 * bytes. Equality is exact, with no tolerance, so a change in rounding or draw order can fail
 * these tests.
 */
#include "raster/planes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "raster/halo.hpp"

namespace lv_annotate::raster {
namespace {

// Premultiplied pixels with runs of clear and of opaque ones among the rest, the edges of both included.
Pixmap speckled(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  std::mt19937 random(seed);
  Pixmap map = Pixmap::transparent(width, height);
  for (std::size_t i = 0; i < map.data.size(); i += 4) {
    // About a quarter of the pixels are clear, a quarter opaque, and the rest take a random alpha
    // that may itself be 0 or 255.
    const std::uint32_t kind = random() % 4;
    const auto alpha = static_cast<std::uint8_t>(kind == 0 ? 0 : kind == 1 ? 255 : random() % 256);
    // Taking the remainder by alpha + 1 keeps each colour at or below its alpha, as premultiplied
    // pixels require: alpha 0 forces colour 0, and alpha 255 allows the full range.
    for (int c = 0; c < 3; ++c) map.data[i + c] = static_cast<std::uint8_t>(random() % (alpha + 1u));
    map.data[i + 3] = alpha;
  }
  return map;
}

// The speckles kept only inside the largest disc that fits, as in an emoji's sprite: clear rows above
// and below it, clear columns beside it.
Pixmap disc(std::uint32_t side, std::uint32_t seed) {
  Pixmap map = speckled(side, side, seed);
  // Three pixels short of the frame: with side 40 the radius is 17, so column 2, whose centre lies
  // 17.5 from the middle, is cleared, while column 3 at 16.5 keeps its middle rows.
  const double centre = side / 2.0, radius = side / 2.0 - 3;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      if (std::hypot(x + 0.5 - centre, y + 0.5 - centre) > radius) std::fill_n(map.pixel(x, y), 4, 0);
    }
  }
  return map;
}

// Alpha first, then the colours.
Planes planes_of(const Pixmap& map) {
  Planes planes = Planes::transparent(map.width, map.height, 4);
  for (std::size_t i = 0; i < map.data.size() / 4; ++i) {
    planes.channels[0][i] = map.data[i * 4 + 3];
    for (int c = 0; c < 3; ++c) planes.channels[1 + c][i] = map.data[i * 4 + c];
  }
  return planes;
}

struct MoveCase {
  const char* name;
  std::uint32_t source_width, source_height, target_width, target_height;
  Vec2 offset;
  bool clear_target;
  // A round source takes its side from source_width alone and ignores source_height, so give both
  // the same value.
  bool round = false;
};

TEST(DrawMoved, GivesEachChannelTheBytesOfTheBilinearDraw) {
  // The odd-looking fractions are exact in binary, so no rounding shifts them: 0.001953125 is
  // 1/512 and 0.501953125 is 1/2 + 1/512.
  const MoveCase cases[] = {
      {"fractions inside", 12, 10, 20, 18, {3.3f, 2.7f}, false},
      {"onto a clear target", 12, 10, 20, 18, {3.3f, 2.7f}, true},
      {"past the left and top edges", 16, 16, 14, 12, {-5.5f, -3.2f}, false},
      {"past the right and bottom edges", 24, 24, 20, 16, {3.6f, -2.4f}, false},
      {"across all four edges", 30, 30, 20, 16, {-4.75f, -6.125f}, false},
      {"halves of a pixel", 9, 9, 12, 12, {-0.5f, 0.5f}, false},
      {"on the rounding points of the sampling grid", 9, 9, 12, 12, {0.001953125f, -0.998046875f}, false},
      {"a run the interpolator spreads unevenly", 9, 9, 12, 12, {0.501953125f, 0.25f}, false},
      {"a hair off whole pixels", 9, 9, 12, 12, {1e-7f, 2.4e-16f}, false},
      {"whole pixels", 9, 9, 12, 12, {2, -3}, false},
      {"no move", 9, 9, 9, 9, {0, 0}, false},
      {"nowhere near the target", 9, 9, 12, 12, {100.5f, 0.25f}, false},
      {"one pixel", 1, 1, 5, 5, {1.6f, 2.2f}, false},
      {"a long row", 3000, 2, 2990, 4, {-3.3f, 0.8f}, false},
      {"a tall column", 2, 3000, 4, 2990, {0.8f, -3.3f}, false},
      {"a disc in a clear frame", 40, 40, 40, 40, {2.3f, -1.7f}, false, true},
      {"a disc moved past its frame", 40, 40, 40, 40, {-4.9f, 4.2f}, false, true},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixmap source = c.round ? disc(c.source_width, 1) : speckled(c.source_width, c.source_height, 1);
    Pixmap expected = c.clear_target ? Pixmap::transparent(c.target_width, c.target_height)
                                     : speckled(c.target_width, c.target_height, 2);
    // Must be copied before draw_pixmap changes expected; otherwise the planes would start with
    // the source already drawn into them.
    Planes target = planes_of(expected);
    draw_pixmap(expected, source, Transform::translate(c.offset.x, c.offset.y), 1.0f, Sampling::bilinear);
    draw_moved(target, planes_of(source), {&c.offset, 1});
    EXPECT_EQ(target.channels, planes_of(expected).channels);
  }
}

TEST(DrawMoved, AnAlphaPlaneAloneGetsTheDrawsAlpha) {
  const Pixmap source = speckled(15, 11, 3);
  Pixmap expected = Pixmap::transparent(25, 21);
  draw_pixmap(expected, source, Transform::translate(4.4f, 5.9f), 1.0f, Sampling::bilinear);
  Planes alpha = Planes::transparent(25, 21, 1);
  const Vec2 move{4.4f, 5.9f};
  draw_moved(alpha, Planes::alpha_of(source), {&move, 1});
  EXPECT_EQ(alpha.channels[0], Planes::alpha_of(expected).channels[0]);
}

TEST(DrawMovedDeathTest, PicturesWithOtherPlanesStopTheProgram) {
  // This style runs the test program afresh for each death check instead of going on from a bare
  // fork, which matters if other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    std::size_t target_planes, source_planes;
  } cases[] = {
      {"fewer target planes", 3, 4},
      {"more target planes", 4, 1},
      {"more planes than a picture has", kMaxPlanes + 1, kMaxPlanes + 1},
      {"none", 0, 0},
  };
  // One move by whole pixels and one by fractions: mismatched planes must be refused for both.
  const Vec2 moves[] = {{1, 2}, {0.5f, 0.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Vec2 move : moves) {
      // Both pictures are built outside EXPECT_DEATH, so Planes::transparent has to accept even 0
      // and kMaxPlanes + 1 planes; only draw_moved may stop the program.
      Planes target = Planes::transparent(6, 6, c.target_planes);
      const Planes source = Planes::transparent(4, 4, c.source_planes);
      EXPECT_DEATH(draw_moved(target, source, {&move, 1}), "");
    }
  }
}

// The ring drawn the plain way: the recoloured copy as a whole pixel map, redrawn sixteen times around
// the circle, then once in place.
Pixmap ring_drawn_whole(const Pixmap& bitmap, model::Color color, float radius) {
  Pixmap recoloured = bitmap;
  for (std::size_t i = 0; i < recoloured.data.size(); i += 4) {
    const unsigned a = recoloured.data[i + 3];
    for (int c = 0; c < 3; ++c) {
      const unsigned value = c == 0 ? color.r : c == 1 ? color.g : color.b;
      // Premultiplies with rounding to nearest: 90 at alpha 200 gives 18127 / 255 = 71, where
      // plain truncation would give 70. A value of 255 gives the alpha itself and 0 gives 0. The
      // colour's own alpha is not used here.
      recoloured.data[i + c] = static_cast<std::uint8_t>((value * a + 127) / 255);
    }
  }
  Pixmap ring = Pixmap::transparent(bitmap.width, bitmap.height);
  for (int i = 0; i < 16; ++i) {
    const double angle = i * 2 * std::numbers::pi / 16;
    draw_pixmap(ring, recoloured,
                Transform::translate(static_cast<float>(std::cos(angle) * radius),
                                     static_cast<float>(std::sin(angle) * radius)),
                1.0f, Sampling::bilinear);
  }
  // Without an offset, nearest sampling lays the copy over the ring with no blending between
  // neighbouring pixels.
  draw_pixmap(ring, recoloured, Transform{}, 1.0f, Sampling::nearest);
  return ring;
}

TEST(HaloSilhouette, MatchesTheRingDrawnAsWholePixelMaps) {
  const struct {
    model::Color color;
    float radius;
  } cases[] = {
      {{255, 255, 255, 255}, 1.5f},  // every channel is the alpha
      {{0, 0, 0, 128}, 4.0f},        // no colour at all
      {{255, 0, 0, 255}, 2.25f},     // one channel the alpha, two empty
      {{30, 90, 230, 160}, 3.3f},    // three channels of their own
      {{77, 200, 77, 255}, 6.05f},   // two alike
      {{1, 254, 128, 0}, 0.7f},      // the extremes short of 0 and 255
  };
  // The disc has a clear margin of only three pixels, so the larger radii push copies past the
  // frame, where both ways of drawing must cut them off alike.
  const Pixmap bitmap = disc(23, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.color.r} << "," << int{c.color.g} << "," << int{c.color.b}
                                    << " r " << c.radius);
    EXPECT_EQ(halo_silhouette(bitmap, c.color, c.radius).data,
              ring_drawn_whole(bitmap, c.color, c.radius).data);
  }
}

}  // namespace
}  // namespace lv_annotate::raster
