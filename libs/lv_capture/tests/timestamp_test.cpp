#include "lv_capture/timestamp.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace lv_capture {
namespace {

TEST(LocalTimestamp, DateThenTwentyFourHourTimeJoinedByFullStops) {
  EXPECT_TRUE(std::regex_match(local_timestamp(),
                               std::regex(R"(\d{4}-\d{2}-\d{2} at ([01]\d|2[0-3])\.[0-5]\d\.[0-6]\d)")))
      << local_timestamp();
}

}  // namespace
}  // namespace lv_capture
