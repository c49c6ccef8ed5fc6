/*
 * Checks answer_range against a table of Range headers and file sizes, with answers capped at
 * pieces of 100 bytes.
 */
#include "asset_range.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lv_shell::detail {
namespace {

TEST(AssetRange, AnswersTheRangeAndNeverMore) {
  struct Case {
    std::optional<std::string_view> header;
    std::uint64_t size;
    RangeStatus status;
    ByteRange range;
  };
  const std::uint64_t piece = 100;
  // Both ends of a range are inclusive. A suffix longer than the file starts at byte 0 and is then
  // cut to one piece, so "bytes=-5000" gives 0 to 99. A start at or past the size is
  // unsatisfiable, but a header that is malformed, reversed, multiple or in another unit gets the
  // whole file, as does a start of 2^64, one more than 64 bits hold.
  const Case cases[] = {
      {std::nullopt, 1000, RangeStatus::whole_file, {}},
      {"bytes=0-9", 1000, RangeStatus::partial, {0, 9}},
      {"bytes=990-", 1000, RangeStatus::partial, {990, 999}},
      {"bytes=0-", 1000, RangeStatus::partial, {0, 99}},  // open-ended: one piece at a time
      {"bytes=10-5000", 1000, RangeStatus::partial, {10, 109}},
      {"bytes=995-2000", 1000, RangeStatus::partial, {995, 999}},
      {"bytes=-10", 1000, RangeStatus::partial, {990, 999}},
      {"bytes=-5000", 1000, RangeStatus::partial, {0, 99}},
      {"bytes=1000-", 1000, RangeStatus::unsatisfiable, {}},
      {"bytes=-0", 1000, RangeStatus::unsatisfiable, {}},
      {"bytes=0-", 0, RangeStatus::unsatisfiable, {}},
      {"bytes=5-2", 1000, RangeStatus::whole_file, {}},
      {"bytes=0-1,5-6", 1000, RangeStatus::whole_file, {}},
      {"items=0-1", 1000, RangeStatus::whole_file, {}},
      {"bytes=x-1", 1000, RangeStatus::whole_file, {}},
      {"bytes=18446744073709551616-", 1000, RangeStatus::whole_file, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header.value_or("(none)")));
    RangeAnswer answer = answer_range(c.header, c.size, piece);
    EXPECT_EQ(answer.status, c.status);
    // The range is compared for partial answers alone.
    if (c.status == RangeStatus::partial) {
      EXPECT_EQ(answer.range, c.range);
    }
  }
}

}  // namespace
}  // namespace lv_shell::detail
