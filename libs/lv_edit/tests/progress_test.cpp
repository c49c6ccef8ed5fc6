// The progress counter of banded work, the band loop's cancellation, and the pixel-limit rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "edit_reports.hpp"
#include "lv_edit/context.hpp"

namespace lv_edit {
namespace {

using testing::Report;
using testing::Reports;

// Each of the 250 ticks adds 0.4 %, so a tick reports only when it carries the total into a new
// whole percent: tick 2 stands at 0.8 % and stays silent, tick 3 at 1.2 % reports.
TEST(BandProgress, TwoHundredFiftyBandsReportOncePerWholePercent) {
  Reports reports;
  std::atomic<bool> cancel{false};
  EditContext context{reports.reporter(), cancel};
  BandProgress progress(context, 250);
  std::vector<std::size_t> reported_after;
  for (std::size_t band = 1; band <= 250; ++band) {
    const std::size_t before = reports.got().size();
    ASSERT_TRUE(progress.tick(1, "Adjust"));
    if (reports.got().size() != before) reported_after.push_back(band);
  }
  const auto got = reports.got();
  ASSERT_EQ(got.size(), 100u);
  EXPECT_EQ(reported_after[0], 3u);  // 1 %
  EXPECT_EQ(reported_after[1], 5u);  // 2 %
  EXPECT_EQ(reported_after.back(), 250u);
  // The report carries the exact share done, 3 / 250 = 0.012, and not the whole percent that
  // triggered it.
  EXPECT_EQ(got[0], (Report{0.012f, "Adjust"}));
  EXPECT_EQ(got[1].fraction, 0.02f);
  EXPECT_EQ(got.back().fraction, 1.0f);
}

TEST(BandProgress, OneBandReportsOnceAndOvershootStaysAtOne) {
  Reports reports;
  std::atomic<bool> cancel{false};
  EditContext context{reports.reporter(), cancel};
  BandProgress one(context, 1);
  ASSERT_TRUE(one.tick(1, "Rotate"));
  ASSERT_TRUE(one.tick(5, "Rotate"));  // past the total: 100 % again, nothing new
  // Comparing the whole list shows that the second tick succeeded without adding a report.
  EXPECT_EQ(reports.got(), (std::vector<Report>{{1.0f, "Rotate"}}));

  BandProgress no_total(context, 0);  // counts as 1
  ASSERT_TRUE(no_total.tick(3, "Resize"));
  EXPECT_EQ(reports.got().back(), (Report{1.0f, "Resize"}));
}

TEST(BandProgress, NothingIsReportedOnceCancelled) {
  Reports reports;
  std::atomic<bool> cancel{false};
  EditContext context{reports.reporter(), cancel};
  BandProgress progress(context, 10);
  ASSERT_TRUE(progress.tick(1, "Adjust"));
  cancel = true;
  // These ticks would carry the count from 20 % to 100 %, so without the cancel each of them would
  // have a new percent to report.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(progress.tick(1, "Adjust"), std::unexpected(EditError::cancelled()));
  EXPECT_EQ(reports.got(), (std::vector<Report>{{0.1f, "Adjust"}}));
}

// 8 × 5000 ticks make 40,000, so 400 ticks share each percent and the workers compete to report
// it.
TEST(BandProgress, RacingWorkersReportEachPercentOnce) {
  Reports reports;
  std::atomic<bool> cancel{false};
  EditContext context{reports.reporter(), cancel};
  constexpr int kThreads = 8;
  constexpr int kTicksEach = 5000;
  BandProgress progress(context, kThreads * kTicksEach);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < kTicksEach; ++i) (void)progress.tick(1, "Extend");
    });
  }
  // The reports are read only after every worker has joined, so the list is complete and no longer
  // changing.
  for (auto& worker : workers) worker.join();
  const auto got = reports.got();
  std::set<int> percents;
  // Adding a half before the cast rounds to the nearest percent; a float product just below a
  // whole number would otherwise drop to the percent beneath and look like a duplicate.
  for (const Report& r : got) percents.insert(static_cast<int>(r.fraction * 100 + 0.5f));
  EXPECT_LE(got.size(), 100u);
  EXPECT_EQ(percents.size(), got.size());  // no percent twice
  EXPECT_EQ(percents.count(100), 1u);      // the end is always reached and reported
}

TEST(RunBands, EveryRowIsVisitedOnceAndEachBandTicks) {
  Reports reports;
  std::atomic<bool> cancel{false};
  EditContext context{reports.reporter(), cancel};
  // The counters are atomic because bands may run on several workers at once. 1000 rows in bands
  // of 64 give 15 full bands and a last one of 40 rows.
  std::vector<std::atomic<int>> visits(1000);
  auto done = run_bands(context, 1000, 64, "Adjust", [&](std::uint32_t first, std::uint32_t end) {
    for (std::uint32_t row = first; row < end; ++row) ++visits[row];
  });
  ASSERT_TRUE(done);
  for (const auto& v : visits) ASSERT_EQ(v.load(), 1);
  // 16 bands: at most one report each (a band whose percent a faster worker overtook stays silent),
  // and the last always reports the end.
  const auto got = reports.got();
  EXPECT_LE(got.size(), 16u);
  EXPECT_EQ(std::count(got.begin(), got.end(), Report{1.0f, "Adjust"}), 1);
}

TEST(RunBands, ACancelStopsFurtherBandsFromStarting) {
  Reports reports;
  std::atomic<bool> cancel{false};
  EditContext context{reports.reporter(), cancel};
  std::atomic<int> started{0};
  auto done = run_bands(context, 100'000, 1, "Adjust", [&](std::uint32_t, std::uint32_t) {
    // The increment is atomic, so exactly one call sees the value 10 and sets the flag.
    if (++started == 10) cancel = true;
  });
  EXPECT_EQ(done, std::unexpected(EditError::cancelled()));
  // Bands already under way may finish, one per worker at most; none starts afterwards.
  EXPECT_LT(started.load(), 10 + static_cast<int>(std::thread::hardware_concurrency()) + 64);
  // One percent takes 1000 of these one-row bands, so a run stopped soon after the tenth has
  // hardly anything to report.
  EXPECT_LT(reports.got().size(), 100u);
}

TEST(PixelLimit, AResultOfExactlyTheLimitPassesAndOneMoreFails) {
  EXPECT_TRUE(check_pixel_limit(70, 40, 2800));
  EXPECT_EQ(check_pixel_limit(70, 40, 2799), std::unexpected(EditError::too_large(70, 40, 2799)));
  // A side of zero makes the product zero, which fits even a limit of zero, however long the other
  // side is.
  EXPECT_TRUE(check_pixel_limit(0, 1u << 31, 0));
  // A product beyond 64 bits is still compared exactly.
  EXPECT_EQ(check_pixel_limit(1ull << 40, 1ull << 40, 268435456),
            std::unexpected(EditError::too_large(1ull << 40, 1ull << 40, 268435456)));
}

}  // namespace
}  // namespace lv_edit
