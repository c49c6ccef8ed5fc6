#include "lv_base/large_buffer.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ReservedBuffer, IsEmptyWithRoomForWhatWasAsked) {
  // Nothing, less than one huge page, exactly one, and a 4K picture's worth.
  for (const std::size_t bytes :
       {std::size_t{0}, std::size_t{1}, std::size_t{2} << 20, std::size_t{33'177'600}}) {
    SCOPED_TRACE(bytes);
    std::vector<std::uint8_t> buffer = lv_base::reserved_buffer(bytes);
    EXPECT_TRUE(buffer.empty());
    EXPECT_GE(buffer.capacity(), bytes);
    const std::uint8_t* before = buffer.data();
    buffer.resize(bytes, 0);
    EXPECT_EQ(buffer.data(), before) << "filling it must not move it";
  }
}

}  // namespace
