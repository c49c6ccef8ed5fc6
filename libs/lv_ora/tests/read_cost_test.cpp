// What reading an archive costs follows what it gives, never how much its small compressed stack.xml
// or layer headers ask for: each hostile archive is read in a process of its own, whose peak memory
// and time are bounded.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lv_ora/warnings.hpp"
#include "lv_test/child_run.hpp"
#include "test_archives.hpp"
#include "test_pngs.hpp"
#include "test_rasters.hpp"

namespace lv_ora {
namespace {

using namespace std::chrono_literals;
using test::text_bytes;

using lv_test::kMiB;
// A refused or tiny document: the stack.xml held while it is parsed (at most 32 MiB here) and the
// probe's own start-up fit in the slack of 64 MiB that any read may take beyond what it gives.
constexpr std::uint64_t kPeakAllowed = 64 * kMiB;
// Each read here takes a second or two; before the fixes they took from 15 seconds to minutes. The
// memory bound is the sharp guard, the time bound only tells seconds from a stall on a loaded machine.
constexpr auto kTimeAllowed = 10s;

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ReadCost, HostileArchivesCostWhatTheyGive) {
  constexpr std::size_t kUnknownElements = 8'000'000;  // 32 MB of stack.xml, 40 KB in the archive
  const std::vector<std::uint8_t> pixel = test::png_of(test::filled(1, 1, {1, 2, 3, 255}));
  const struct {
    const char* what;
    std::vector<test::ZipEntry> entries;
    std::string report;  // the probe's output
  } cases[] = {
      {"millions of unknown elements, each a warning",
       {{"stack.xml", text_bytes(R"(<image w="1" h="1"><stack><layer src="a.png"/>)" +
                                 repeated("<a/>", kUnknownElements) + "</stack></image>")},
        {"a.png", pixel}},
       "1 layers, " + std::to_string(Warnings::kKept) + " warnings, " +
           std::to_string(kUnknownElements - Warnings::kKept) + " more\n"},
      {"millions of empty sibling stacks",
       {{"stack.xml",
         text_bytes(R"(<image w="1" h="1"><stack>)" + repeated("<stack/>", 2'000'000) + "</stack></image>")}},
       "error: limit exceeded: more than 1024 stacks\n"},
      // Each layer alone is within the pixel limit; all of them would take 256 GiB.
      {"256 layers naming one bilevel picture of a gigabyte",
       {{"stack.xml", text_bytes(R"(<image w="16384" h="16384"><stack>)" +
                                 repeated(R"(<layer src="huge.png"/>)", 256) + "</stack></image>")},
        {"huge.png", test::black_bilevel_png(16384)}},
       "error: limit exceeded: decoded pixel data exceeds the memory limit\n"},
  };
  test::Scratch scratch;
  const auto slowness = lv_test::under_sanitizer() ? 5 : 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto archive = scratch.path("hostile.ora");
    test::write_zip(archive, c.entries);
    const lv_test::ChildRun run = lv_test::run_child({LV_ORA_READ_PROBE, "document", archive.string()}, 60s);
    EXPECT_EQ(run.output, c.report);
    EXPECT_LT(run.elapsed, kTimeAllowed * slowness);
    if (!lv_test::under_sanitizer()) {
      EXPECT_LE(run.peak_rss_bytes, kPeakAllowed);
    }
  }
}

}  // namespace
}  // namespace lv_ora
