#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "lv_engine/decode.hpp"
#include "test_pictures.hpp"

namespace lv_engine {
namespace {

struct Point {
  std::uint32_t x, y;
};

std::array<std::uint8_t, 4> pixel_at(const Raster& r, Point p) {
  const auto* q = &r.rgba[(std::size_t{p.y} * r.width + p.x) * 4];
  return {q[0], q[1], q[2], q[3]};
}

// Where the stored picture's top-left, top-right and bottom-left corners must end up, by the EXIF
// definition of each value, for a stored picture 3 wide and 2 high.
TEST(ApplyExif, MovesTheCornersAsEachOrientationDefines) {
  struct Case {
    std::uint8_t value;
    std::uint32_t width, height;
    Point top_left, top_right, bottom_left;
  };
  const Case cases[] = {
      {1, 3, 2, {0, 0}, {2, 0}, {0, 1}}, {2, 3, 2, {2, 0}, {0, 0}, {2, 1}}, {3, 3, 2, {2, 1}, {0, 1}, {2, 0}},
      {4, 3, 2, {0, 1}, {2, 1}, {0, 0}}, {5, 2, 3, {0, 0}, {0, 2}, {1, 0}}, {6, 2, 3, {1, 0}, {1, 2}, {0, 0}},
      {7, 2, 3, {1, 2}, {1, 0}, {0, 2}}, {8, 2, 3, {0, 2}, {0, 0}, {1, 2}},
  };
  const Raster stored = test::gradient(3, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.value));
    const Raster out = apply_exif(stored, c.value);
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    ASSERT_EQ(out.rgba.size(), stored.rgba.size());
    EXPECT_EQ(pixel_at(out, c.top_left), pixel_at(stored, {0, 0}));
    EXPECT_EQ(pixel_at(out, c.top_right), pixel_at(stored, {2, 0}));
    EXPECT_EQ(pixel_at(out, c.bottom_left), pixel_at(stored, {0, 1}));
  }
}

// Larger than one block of the quarter turn, with odd sides: every pixel arrives exactly once.
TEST(ApplyExif, QuarterTurnsKeepEveryPixel) {
  const Raster stored = test::gradient(131, 67);
  auto sorted = [](const Raster& r) {
    std::vector<std::uint32_t> v(r.rgba.size() / 4);
    std::memcpy(v.data(), r.rgba.data(), r.rgba.size());
    std::sort(v.begin(), v.end());
    return v;
  };
  for (std::uint8_t value = 5; value <= 8; ++value) {
    SCOPED_TRACE(int(value));
    const Raster out = apply_exif(stored, value);
    EXPECT_EQ(sorted(out), sorted(stored));
    // Turning back: 6 then 8 (and 8 then 6) is the identity; 5 and 7 undo themselves.
    const std::uint8_t inverse = value == 6 ? 8 : value == 8 ? 6 : value;
    EXPECT_EQ(apply_exif(out, inverse).rgba, stored.rgba);
  }
}

// Pictures larger than what is turned through a copy, in every shape the turn splits differently:
// even and odd sides, wide and tall, a single row or column, and the extremes of aspect.
TEST(ApplyExif, TransposesLargePicturesOfEveryShape) {
  struct Shape {
    std::uint32_t width, height;
  };
  const Shape shapes[] = {{1024, 512}, {512, 1024}, {1023, 517}, {517, 1023}, {1031, 1031},
                          {300000, 1}, {1, 300000}, {150001, 2}, {3, 100003}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    Raster stored{s.width, s.height, std::vector<std::uint8_t>(std::size_t{s.width} * s.height * 4)};
    for (std::uint32_t i = 0; i < s.width * s.height; ++i)
      std::memcpy(&stored.rgba[std::size_t{i} * 4], &i, 4);
    const Raster out = apply_exif(stored, 5);
    ASSERT_EQ(out.width, s.height);
    ASSERT_EQ(out.height, s.width);
    ASSERT_EQ(out.rgba.size(), stored.rgba.size());
    std::size_t misplaced = 0;
    for (std::uint32_t y = 0; y < out.height; ++y)
      for (std::uint32_t x = 0; x < out.width; ++x) {
        std::uint32_t v;
        std::memcpy(&v, &out.rgba[(std::size_t{y} * out.width + x) * 4], 4);
        misplaced += v != x * s.width + y;
      }
    EXPECT_EQ(misplaced, 0u);
  }
}

}  // namespace
}  // namespace lv_engine
