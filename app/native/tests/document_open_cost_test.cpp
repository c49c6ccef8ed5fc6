// What opening a document costs follows what it gives: a JSON entry that compresses to almost nothing
// but would parse into a tree of gigabytes is refused in a process of its own, whose peak memory and
// time are bounded.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lv_ora/writer.hpp"
#include "lv_test/child_run.hpp"
#include "lv_test/scratch_dir.hpp"

namespace lv_app_lib::documents {
namespace {

using namespace std::chrono_literals;

TEST(DocumentOpenCost, AFloodOfEmptyArraysIsRefusedBeforeItsTree) {
  // 32 MB of "[]," in about 32 KB of archive; parsed, they took 800 MB and ten seconds.
  std::string json =
      R"({"format":"lorvane","version":1,"source":{"entry":"lorvane/source.png"},"annotations":[)";
  constexpr std::size_t kArrays = 11'000'000;
  json.reserve(json.size() + kArrays * 3);
  for (std::size_t i = 0; i < kArrays; ++i) json += "[],";
  json += "[]]}";
  const std::string png = "png bytes";
  const lv_ora::ExtraEntry extras[] = {
      {"lorvane/document.json", std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size())},
      {"lorvane/source.png", std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size())}};
  lv_test::ScratchDir dir;
  const auto file = dir / "flood.lorvane";
  ASSERT_TRUE(lv_ora::write_with_extras(file, lv_ora::Document{1, 1, {}}, extras));

  const lv_test::ChildRun run = lv_test::run_child({LV_DOCUMENT_PROBE, file.string()}, 60s);
  EXPECT_EQ(run.output,
            "error: too_large lorvane/document.json holds more than the 1048576 JSON values a document can "
            "open\n");
  EXPECT_LT(run.elapsed, lv_test::under_sanitizer() ? 50s : 10s);
  // Nothing is given, so the read may take no more than the slack every read has, over what the
  // program's code and libraries hold before it starts.
  if (!lv_test::under_sanitizer()) {
    EXPECT_LE(run.work_peak_bytes(), 16u << 20);
  }
}

}  // namespace
}  // namespace lv_app_lib::documents
