#include "deflated_entry.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include "archive_probe.hpp"
#include "test_archives.hpp"

namespace lv_ora {
namespace {

TEST(DeflatedEntry, CompressedAsLibzipWouldAtTheGivenLevel) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int level;
  } cases[] = {
      {"text at the archive's level", test::wordy_text(200'000), 6},
      {"the same text at another level", test::wordy_text(200'000), 9},
      {"nothing", {}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto entry = deflate_entry("a.txt", c.bytes, c.level);
    ASSERT_TRUE(entry) << entry.error().text();
    EXPECT_EQ(entry->name, "a.txt");
    EXPECT_EQ(entry->size, c.bytes.size());
    EXPECT_EQ(entry->crc, crc32_z(0, c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(entry->compressed, test::deflated_like_libzip(c.bytes, c.level));
  }
  EXPECT_NE(test::deflated_like_libzip(test::wordy_text(200'000), 6),
            test::deflated_like_libzip(test::wordy_text(200'000), 9))
      << "the text tells the levels apart";
}

}  // namespace
}  // namespace lv_ora
