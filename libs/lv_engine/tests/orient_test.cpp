#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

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

}  // namespace
}  // namespace lv_engine
