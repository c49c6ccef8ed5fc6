// Writing a float channel back as a byte: halves away from zero, the clamps, and the floats just
// below a half, where adding 0.5 and flooring would round the wrong way.

#include "byte_rounding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lv_edit {
namespace {

TEST(ToByte, RoundsHalvesAwayFromZeroAndClampsToTheByteRange) {
  const struct {
    float value;
    int byte;
  } cases[] = {
      {0.0f, 0},
      {-0.0f, 0},
      {-0.5f, 0},
      {-300.0f, 0},
      {std::nextafter(0.5f, 0.0f), 0},  // 0.49999997: + 0.5 would give 1
      {0.5f, 1},
      {1.4999999f, 1},
      {1.5f, 2},
      {2.5f, 3},  // not to even
      {127.49999f, 127},
      {127.5f, 128},
      {std::nextafter(254.5f, 0.0f), 254},
      {254.5f, 255},
      {255.0f, 255},
      {1e30f, 255},
      {std::numeric_limits<float>::infinity(), 255},
      {-std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(int{to_byte(c.value)}, c.byte) << c.value;
}

}  // namespace
}  // namespace lv_edit
