// The names of stored page pictures: the document key, the decoding of the path the front end sends,
// and the page number in the file name.
#include "lv_pdf/page_pictures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace lv_pdf::pictures {
namespace {

TEST(DocumentKey, IsSipHash13OfThePathAndAClosingByte) {
  EXPECT_EQ(document_key("/docs/Report.pdf"), 0x6ffe67b53b82d069u);
  EXPECT_EQ(document_key(""), 0x30406ea523c53defu);
  // The path is hashed as written: another spelling of the same file is another folder.
  EXPECT_NE(document_key("/docs/./Report.pdf"), document_key("/docs/Report.pdf"));
}

TEST(DocumentKey, TakesEveryLengthOfTheLastWord) {
  // Lengths 0 to 16 cross every tail size and the first whole words; each must give its own key.
  std::string text;
  std::uint64_t previous = document_key(text);
  for (int length = 1; length <= 16; ++length) {
    text.push_back('a');
    const std::uint64_t key = document_key(text);
    EXPECT_NE(key, previous) << length;
    previous = key;
  }
}

TEST(FolderName, IsThePidAndSixteenHexDigits) {
  EXPECT_EQ(folder_name(5120, 0xab), "5120-00000000000000ab");
  EXPECT_EQ(folder_name(4294967295u, 0x6ffe67b53b82d069u), "4294967295-6ffe67b53b82d069");
}

TEST(PercentDecode, DecodesOnlyWholeEscapes) {
  const struct {
    const char* sent;
    std::string decoded;
  } cases[] = {
      {"a%20b", "a b"},
      {"%E2%82%AC", "\u20ac"},
      {"%e2%82%ac", "\u20ac"},
      {"100%", "100%"},
      {"%zz", "%zz"},
      {"%2", "%2"},
      {"%%41", "%A"},
      {"%FF", "\ufffd"},
      {"%00", std::string(1, '\0')},
      {"/docs/My%20File.pdf", "/docs/My File.pdf"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.sent), c.decoded) << c.sent;
}

TEST(PageFileName, NumbersFromOneWithFourDigitsAtLeast) {
  EXPECT_EQ(page_file_name("Report", 0), "Report p0001.png");
  EXPECT_EQ(page_file_name("Report", 41), "Report p0042.png");
  EXPECT_EQ(page_file_name("Report", 12344), "Report p12345.png");
  EXPECT_EQ(page_file_name("", 0), " p0001.png");
  // The last 32-bit index: its number does not wrap round to 0.
  EXPECT_EQ(page_file_name("Report", 4294967295u), "Report p4294967296.png");
}

}  // namespace
}  // namespace lv_pdf::pictures
