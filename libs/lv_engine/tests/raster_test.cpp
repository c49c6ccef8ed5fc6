#include "lv_engine/raster.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace lv_engine {
namespace {

TEST(Raster, HoldsItsPixelsOnlyWithABufferOfExactlyItsSize) {
  struct Case {
    std::uint32_t width, height;
    std::size_t bytes;
    bool holds;
  };
  const Case cases[] = {
      {2, 3, 24, true},
      {2, 3, 23, false},
      {2, 3, 25, false},
      {2, 3, 28, false},  // a pixel too many
      {2, 3, 20, false},
      {0, 0, 0, true},
      {0, 5, 0, true},
      {0, 5, 4, false},
      // A size whose byte count reaches 2^64 must not wrap around to a small, matching number.
      {65536, 65536, 0, false},
      {2147483648u, 2147483648u, 0, false},  // 2^62 pixels: 2^64 bytes, 0 when wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.bytes);
    const Raster picture{c.width, c.height, std::vector<std::uint8_t>(c.bytes)};
    EXPECT_EQ(picture.holds_its_pixels(), c.holds);
  }
}

}  // namespace
}  // namespace lv_engine
