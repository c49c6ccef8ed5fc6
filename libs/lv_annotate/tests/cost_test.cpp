// What drawing costs follows what the picture can show: annotations that ask for far more than a small
// picture holds are drawn in a process of their own, whose time and peak memory are bounded.
#include <gtest/gtest.h>

#include <string>

#include "huge_annotations.hpp"
#include "lv_test/child_run.hpp"

namespace lv_annotate::raster {
namespace {

using namespace testing;
using lv_test::ChildRun;
using lv_test::run_child;
using lv_test::under_sanitizer;
using namespace std::chrono_literals;

// Before what cannot be seen was cut away the texts took 9 seconds and a gigabyte each, and the
// picture 16 seconds and 1.3 GB; a pen of a million points far away took twice the memory it takes now.
// Each case is drawn now in well under a second, its memory mostly the input itself. The memory bound is
// the sharp guard; the time bound only has to tell seconds from a stall, also on a loaded machine.
constexpr auto kTimeAllowed = 20s;

TEST(DrawingCost, HugeAnnotationsOnASmallPictureCostWhatTheirVisiblePartCosts) {
  struct Case {
    const char* name;
    const char* report;  // the probe's output
    std::uint64_t peak_mb;
  };
  const Case cases[] = {
      {"text one line", "drawn 1\n", 64},
      {"text one line turned", "drawn 1\n", 64},
      {"text many lines", "drawn 1\n", 64},
      // A million points are 24 MB before anything is drawn.
      {"pen far away", "drawn 1\n", 80},
      {"highlighter far away", "drawn 1\n", 80},
      {"marker of the largest radius", "drawn 1\n", 64},
      {"stamp with a huge label", "drawn 1\n", 64},
      {"picture of a gigabyte in a small box", "drawn 0\nimage: skipped (invalid image data)\n", 64},
  };
  ASSERT_EQ(std::size(cases), huge_case_names().size());
  // A sanitizer's shadow memory and slowness say nothing about the drawing's own.
  const auto slowness = under_sanitizer() ? 5 : 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildRun run = run_child({LV_ANNOTATE_RENDER_PROBE, c.name}, kTimeAllowed * slowness * 2);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_LT(run.elapsed, kTimeAllowed * slowness);
    EXPECT_EQ(run.output, c.report);
    if (!under_sanitizer()) {
      EXPECT_LT(run.peak_rss_bytes, c.peak_mb << 20);
    }
  }
}

}  // namespace
}  // namespace lv_annotate::raster
