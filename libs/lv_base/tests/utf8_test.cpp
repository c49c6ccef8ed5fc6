/*
 * Checks UTF-8 validation, the white space test for single code points, and trimming, which takes
 * white space off both ends of a string.
 */
#include "lv_base/utf8.hpp"

#include <gtest/gtest.h>

namespace lv_base::utf8 {
namespace {

TEST(Utf8, ValidityCatchesEveryMalformedForm) {
  EXPECT_TRUE(is_valid(""));
  EXPECT_TRUE(is_valid("plain"));
  EXPECT_TRUE(is_valid("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_TRUE(is_valid("\xEF\xBF\xBD"));  // U+FFFD itself is well formed
  EXPECT_FALSE(is_valid("a\xFF"));
  EXPECT_FALSE(is_valid("\xC0\xAF"));          // overlong "/"
  EXPECT_FALSE(is_valid("\xED\xA0\x80"));      // a surrogate
  EXPECT_FALSE(is_valid("\xE2\x82"));          // cut short
}

TEST(Utf8, WhiteSpaceIsTheUnicodePropertyAndTrimmingKeepsTheInside) {
  for (char32_t c : {U'\t', U'\n', U'\r', U' ', U'\u0085', U'\u00A0', U'\u2003', U'\u2028', U'\u3000'})
    EXPECT_TRUE(is_white_space(c)) << std::hex << std::uint32_t(c);
  // The zero width space U+200B and the byte order mark U+FEFF do not have the Unicode White_Space
  // property, despite being invisible.
  for (char32_t c : {U'a', U'0', U'\u200B', U'\uFEFF', U'\u0008'})
    EXPECT_FALSE(is_white_space(c)) << std::hex << std::uint32_t(c);
  EXPECT_EQ(trim_white_space("\u3000 a b\u00A0\n"), "a b");
  EXPECT_EQ(trim_white_space(" \t "), "");
  // A malformed byte is not white space, so it stops the trimming and shields the spaces behind
  // it.
  EXPECT_EQ(trim_white_space("\xFF x \xFF"), "\xFF x \xFF");
}

}  // namespace
}  // namespace lv_base::utf8
