// An entry whose headers understate it costs no more than the size they declare: gigabytes of zeros
// behind a size of 100 bytes are refused at the first byte past it. Each read runs in a process of its
// own so that its peak memory is measured alone; under AddressSanitizer only the time is bounded.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lv_test/child_run.hpp"
#include "zeros_archive.hpp"

namespace lv_ora {
namespace {

using lv_test::kMiB;
// A refused read gives nothing back: it may cost the probe's start-up and the libraries' buffers.
constexpr std::uint64_t kRefusedPeak = 64 * kMiB;
constexpr auto kRefusedWithin = std::chrono::seconds(10);

std::vector<std::string> read_probe(std::vector<std::string> args) {
  args.insert(args.begin(), LV_ORA_READ_PROBE);
  return args;
}

TEST(OraDamagedEntryCost, GigabytesBehindASmallSizeAreRefusedAtOnce) {
  test::Scratch scratch;
  const auto layered = scratch.path("layered.ora");
  const auto stack = test::text_bytes(R"(<image w="9" h="9"><stack><layer src="z.png"/></stack></image>)");
  // The merged picture is first refused as damaged, then the layer it falls back to.
  test::write_zip_understating(layered, {{"stack.xml", stack}}, "z.png", 4096, 100);
  const auto both = scratch.path("both.ora");
  test::write_zip_understating(both, {{"stack.xml", stack}}, "mergedimage.png", 4096, 100);
  const auto source = scratch.path("source.lorvane");
  test::write_zip_understating(source, {}, "lorvane/source.gif", 4096, 100);

  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {"a layer",
       {"merged", layered.string()},
       "error: ZIP error: entry `z.png` holds more than the 100 bytes its header declares\n"},
      {"the merged picture, then a missing layer", {"merged", both.string()}, "9 9\n"},
      {"an extra entry",
       {"extra", source.string(), "lorvane/source.gif"},
       "error: ZIP error: entry `lorvane/source.gif` holds more than the 100 bytes its header declares\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const lv_test::ChildRun run = lv_test::run_child(read_probe(c.args), std::chrono::seconds(60));
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.output, c.output);
    EXPECT_LT(run.elapsed, kRefusedWithin);
    if (!lv_test::under_sanitizer()) {
      EXPECT_LE(run.peak_rss_bytes, kRefusedPeak);
    }
  }
}

}  // namespace
}  // namespace lv_ora
