#include "lv_base/launch_trace.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lv_base::launch_trace {
namespace {

// One trace per process: this is its only test, so the moments below are all it holds.
TEST(LaunchTrace, WritesEachStageOnceInOrderWithTheMomentsNotedBeforeTheWriter) {
  mark("early");
  mark("later");
  mark("early");
  std::vector<std::pair<std::string, double>> written;
  set_writer([&](std::string_view stage, double ms) { written.emplace_back(stage, ms); });
  ASSERT_EQ(written.size(), 2u);
  mark("after the writer");
  mark("later");
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0].first, "early");
  EXPECT_EQ(written[1].first, "later");
  EXPECT_EQ(written[2].first, "after the writer");
  // Counted from the process's start: past zero, within this test's run, and never going back.
  EXPECT_GT(written[0].second, 0.0);
  EXPECT_LE(written[0].second, written[1].second);
  EXPECT_LE(written[1].second, written[2].second);
  EXPECT_LE(written[2].second, ms_since_start());
  EXPECT_LT(ms_since_start(), 10 * 60 * 1000.0);
  set_writer(nullptr);
  mark("unwritten");
  EXPECT_EQ(written.size(), 3u);
}

}  // namespace
}  // namespace lv_base::launch_trace
