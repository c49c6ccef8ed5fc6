/*
 * Checks the current time in milliseconds and local-time formatting against known instants. The
 * zone comes from the process-wide TZ variable, which takes effect through tzset, so each format
 * check sets both first.
 */
#include "lv_base/clock.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace lv_base {
namespace {

TEST(Clock, NowIsMillisecondsSinceTheEpoch) {
  using namespace std::chrono;
  // Bracketing the call between two readings of the same clock needs no tolerance, as truncation
  // to milliseconds keeps their order.
  auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  auto now = now_ms();
  auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

TEST(Clock, FormatsInTheLocalTimeZone) {
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // Central Europe, as a rule: no zone files needed
  ::tzset();
  // 2026-07-01 12:34:56 UTC is 14:34:56 in summer time.
  std::chrono::system_clock::time_point when{std::chrono::seconds(1782909296)};
  EXPECT_EQ(format_local_time(when, "%Y-%m-%d at %H.%M.%S"), "2026-07-01 at 14.34.56");
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(format_local_time(std::chrono::system_clock::time_point{}, "%Y-%m-%d at %H.%M.%S"),
            "1970-01-01 at 00.00.00");
}

}  // namespace
}  // namespace lv_base
