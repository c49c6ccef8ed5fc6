/*
 * Checks the range parser on its own, without a server or a file. Each case holds a header, a file
 * size and the expected answer, and one parameterised test compares the whole variant, so both the
 * kind of answer and its bounds must match.
 */
#include "lv_media_server/byte_range.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace lv_media_server {
namespace {

struct RangeCase {
  std::string header;
  std::uint64_t size;
  RangeAnswer expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RangeCase. Without it a failing parameter would be shown as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* out) { *out << '"' << c.header << "\" of " << c.size; }

class ByteRangeTest : public testing::TestWithParam<RangeCase> {};

// Relies on the defaulted equality of the three answer types; two different alternatives are
// unequal whatever they hold.
TEST_P(ByteRangeTest, AnswersTheAskedSpan) {
  const RangeCase& c = GetParam();
  EXPECT_EQ(answer_range(c.header, c.size), c.expected) << c.header;
}

// Most cases use 100 bytes, so the last valid offset is 99. The final one ends at 2999999999, past
// what a signed 32-bit offset could hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteRangeTest,
    testing::Values(RangeCase{"", 100, WholeFile{}},
                    RangeCase{"bytes=0-0", 100, ByteSpan{0, 0}},        // first byte
                    RangeCase{"bytes=40-59", 100, ByteSpan{40, 59}},    // middle
                    RangeCase{"bytes=99-99", 100, ByteSpan{99, 99}},    // last byte
                    RangeCase{"bytes=-1", 100, ByteSpan{99, 99}},       // last byte by suffix
                    RangeCase{"bytes=-500", 100, ByteSpan{0, 99}},      // suffix longer than the file
                    RangeCase{"bytes=30-", 100, ByteSpan{30, 99}},      // open-ended, as players stream
                    RangeCase{"bytes=90-1000", 100, ByteSpan{90, 99}},  // end clipped to the file
                    RangeCase{"bytes=100-", 100, Unsatisfiable{}},      // one past the end
                    RangeCase{"bytes=5000-6000", 100, Unsatisfiable{}},
                    RangeCase{"bytes=-0", 100, Unsatisfiable{}},
                    RangeCase{"bytes=0-", 0, Unsatisfiable{}},          // empty file
                    RangeCase{"bytes=9-3", 100, WholeFile{}},           // backwards: ignored
                    RangeCase{"bytes=0-1,5-6", 100, WholeFile{}},       // several ranges: whole file
                    RangeCase{"items=0-1", 100, WholeFile{}},
                    RangeCase{"bytes=+1-2", 100, WholeFile{}},
                    RangeCase{"bytes=a-", 100, WholeFile{}},
                    RangeCase{"bytes=99999999999999999999999-", 100, WholeFile{}},  // overflow
                    RangeCase{"bytes=1048576-", 3'000'000'000ULL, ByteSpan{1048576, 2'999'999'999ULL}}));

}  // namespace
}  // namespace lv_media_server
