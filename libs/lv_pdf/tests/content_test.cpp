#include "content.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pdf_files.hpp"

namespace {

using lv_pdf::Nesting;

TEST(PdfContentNumber, ShortestDecimalWithoutExponent) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{612, "612"},
               {0.5, "0.5"},
               {-612, "-612"},
               {0, "0"},
               {-0.0, "0"},
               {1e-7, "0.0000001"},
               {1e21, "1000000000000000000000"},
               {0.1 + 0.2, "0.30000000000000004"}};
  for (const auto& c : cases) EXPECT_EQ(lv_pdf::content_number(c.value), c.text) << c.text;
}

TEST(PdfNesting, CountsOnlyOperatorsOutsideStringsAndInlineImages) {
  const struct {
    std::string content;
    std::size_t unopened, unclosed, complete;
  } cases[] = {
      {"", 0, 0, 0},
      {"q 1 0 0 1 5 5 cm Q", 0, 0, 18},
      {"q q 1 0 0 1 5 5 cm", 0, 2, 18},
      {"Q q", 1, 1, 3},
      {"Q Q q Q", 2, 0, 7},
      {"BT (q q q) Tj ET % q q\nq", 0, 1, 24},
      {"BI /W 2 /H 1 /BPC 8 /CS /G ID qQ EI q", 0, 1, 37},
      {"q <71> Tj", 0, 1, 9},
      {"qQ", 0, 0, 2},  // one word, no operator of ours
      {") ] >> q", 0, 1, 8},
      // Tokens that never end: a string, a hexadecimal string, an inline image without EI.
      {"q 0 0 m (abc Q", 0, 1, 8},
      {"q <414", 0, 1, 2},
      {"q BI /W 2 ID qQ", 0, 1, 2},
      {"BI ID q Q EI q BI ID q", 0, 1, 15},
      // ID outside an inline image is a word like any other.
      {"q ID x", 0, 1, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lv_pdf::nesting(c.content), (Nesting{c.unopened, c.unclosed, c.complete})) << c.content;
  }
}

TEST(PdfWrappedContent, EndsInTheInitialStateWhateverTheContentLeftOpen) {
  EXPECT_EQ(lv_pdf::wrapped_content("0 0 m", "X\n"), "q\n0 0 m\nQ\nX\n");
  EXPECT_EQ(lv_pdf::wrapped_content("q 2 0 0 2 0 0 cm", "X\n"), "q\nq 2 0 0 2 0 0 cm\nQ\nQ\nX\n");
  // A restore of a state the content never saved takes back an extra q of ours, not the outer one.
  EXPECT_EQ(lv_pdf::wrapped_content("Q 2 0 0 2 0 0 cm q", "X\n"), "q\nq\nQ 2 0 0 2 0 0 cm q\nQ\nQ\nX\n");
  // A string the content never closes is left out: it would take in the restores and the overlay.
  EXPECT_EQ(lv_pdf::wrapped_content("q 0 0 m (abc", "X\n"), "q\nq 0 0 m \nQ\nQ\nX\n");
  for (const std::string content : {"Q Q q", "q q Q", "Q q Q q", "q (a", "q BI ID"}) {
    const std::string wrapped = lv_pdf::wrapped_content(content, "");
    EXPECT_EQ(lv_pdf::nesting(wrapped), (Nesting{0, 0, wrapped.size()})) << content;
  }
}

TEST(PdfPageContent, StreamsAreDecodedAndJoinedByLineFeeds) {
  auto pdf = lv_pdf_test::open_bytes(lv_pdf_test::document(
      {"/Contents [3 0 R 4 0 R 6 0 R 5 0 R]", "/Contents 4 0 R", "", "/Contents 7 0 R"},
      {lv_pdf_test::stream("1 0 0 1 5 5 cm"),
       // "q" as hexadecimal data: the second stream is decoded.
       "<< /Length 4 /Filter /ASCIIHexDecode >>\nstream\n71>\nendstream", "(not a stream)",
       "<< /Length 3 /Filter /NoSuchFilter >>\nstream\nraw\nendstream"}));
  // A stream whose filter is unknown contributes its raw bytes; what is no stream contributes nothing.
  EXPECT_EQ(lv_pdf::page_content(pdf.pages[0]), "1 0 0 1 5 5 cm\nq\nraw");
  EXPECT_EQ(lv_pdf::page_content(pdf.pages[1]), "q");
  EXPECT_EQ(lv_pdf::page_content(pdf.pages[2]), "");
  EXPECT_EQ(lv_pdf::page_content(pdf.pages[3]), "");
}

// Contents made of the pieces that open and close things, in any order: the wrapped form always ends
// where it began, whole.
TEST(PdfWrappedContent, AnyContentEndsInTheInitialState) {
  const char* pieces[] = {"q", "Q",  " ",  "\n", "(", ")",  "<", ">",   "<<", ">>", "[",
                          "]", "BI", "ID", "EI", "%", "\\", "/", "1.5", "cm", "\r"};
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    std::string content;
    for (std::uint32_t n = random() % 40; n > 0; --n) {
      content += pieces[random() % std::size(pieces)];
      if (random() % 2 == 0) content += ' ';
    }
    const std::string wrapped = lv_pdf::wrapped_content(content, "X");
    ASSERT_EQ(lv_pdf::nesting(wrapped), (Nesting{0, 0, wrapped.size()})) << content;
  }
}

}  // namespace
