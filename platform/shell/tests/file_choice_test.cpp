/*
 * Checks that a file extension becomes a glob matching any letter case, or no pattern at all.
 */
#include "lv_shell/file_choice.hpp"

#include <gtest/gtest.h>

namespace lv_shell {
namespace {

TEST(FileChoice, ExtensionPatternsMatchAnyLetterCase) {
  // Each ASCII letter becomes a pair, lower case first, while digits, +, - and _ stay as they are.
  // Brackets, stars, dots and slashes refuse the whole extension.
  const struct {
    std::string_view extension;
    std::optional<std::string> pattern;
  } cases[] = {
      {"png", "*.[pP][nN][gG]"},
      {"JPG", "*.[jJ][pP][gG]"},
      {"mp4", "*.[mM][pP]4"},
      {"c++", "*.[cC]++"},
      {"tar-gz_1", "*.[tT][aA][rR]-[gG][zZ]_1"},
      {"", std::nullopt},
      {"*", std::nullopt},
      {"png]", std::nullopt},
      {"[a]", std::nullopt},
      {"tar.gz", std::nullopt},
      {"a/b", std::nullopt},
      {"\xc3\xa9t\xc3\xa9", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(extension_pattern(c.extension), c.pattern);
  }
}

}  // namespace
}  // namespace lv_shell
