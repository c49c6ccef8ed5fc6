/*
 * Checks the large byte buffers and the arithmetic that finds whole 2 MiB pages inside an address
 * range. Addresses are plain numbers here, so no memory is needed for the page cases.
 */
#include "lv_base/large_buffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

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
    // Growing a vector within its capacity does not reallocate, so the data pointer must stay the
    // same.
    buffer.resize(bytes, 0);
    EXPECT_EQ(buffer.data(), before) << "filling it must not move it";
  }
}

}  // namespace

namespace {

constexpr std::uintptr_t MiB = std::uintptr_t{1} << 20;

TEST(WholeHugePages, AreTheAlignedTwoMebibytePagesInsideTheRange) {
  struct Case {
    const char* what;
    std::uintptr_t address;
    std::size_t bytes;
    std::uintptr_t first;
    std::uintptr_t end;
  };
  // The start is rounded up to a page boundary and the end down, but never below the start. From 4
  // MiB + 1, 16 bytes end within the same page: the end would round down to 4 MiB, yet first and
  // end are both 6 MiB, an empty range.
  for (const Case& c : {
           Case{"aligned, exactly one page", 4 * MiB, 2 * MiB, 4 * MiB, 6 * MiB},
           Case{"aligned, less than a page", 4 * MiB, 2 * MiB - 1, 4 * MiB, 4 * MiB},
           Case{"unaligned start skips to the next page", 4 * MiB + 4096, 4 * MiB, 6 * MiB, 8 * MiB},
           Case{"unaligned, a page's worth holds no whole page", 4 * MiB + 1, 2 * MiB, 6 * MiB, 6 * MiB},
           Case{"nothing", 4 * MiB, 0, 4 * MiB, 4 * MiB},
           Case{"a few bytes past a page boundary", 4 * MiB + 1, 16, 6 * MiB, 6 * MiB},
       }) {
    SCOPED_TRACE(c.what);
    const lv_base::HugePages pages = lv_base::whole_huge_pages(c.address, c.bytes);
    EXPECT_EQ(pages.first, c.first);
    EXPECT_EQ(pages.end, c.end);
  }
}

TEST(ZeroedBuffer, HoldsOnlyZeros) {
  // The size is not a whole number of pages, so the tail is checked too.
  const std::vector<std::uint8_t> buffer = lv_base::zeroed_buffer(3 * MiB + 5);
  ASSERT_EQ(buffer.size(), 3 * MiB + 5);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), static_cast<std::ptrdiff_t>(buffer.size()));
}

}  // namespace
