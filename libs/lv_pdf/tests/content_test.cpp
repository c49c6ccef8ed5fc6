#include "content.hpp"

#include <gtest/gtest.h>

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
    const char* content;
    Nesting nesting;
  } cases[] = {
      {"", {0, 0}},
      {"q 1 0 0 1 5 5 cm Q", {0, 0}},
      {"q q 1 0 0 1 5 5 cm", {0, 2}},
      {"Q q", {1, 1}},
      {"Q Q q Q", {2, 0}},
      {"BT (q q q) Tj ET % q q\nq", {0, 1}},
      {"BI /W 2 /H 1 /BPC 8 /CS /G ID qQ EI q", {0, 1}},
      {"q <71> Tj", {0, 1}},
      {"qQ", {0, 0}},  // one word, no operator of ours
      {") ] >> q", {0, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(lv_pdf::nesting(c.content), c.nesting) << c.content;
}

TEST(PdfWrappedContent, EndsInTheInitialStateWhateverTheContentLeftOpen) {
  EXPECT_EQ(lv_pdf::wrapped_content("0 0 m", "X\n"), "q\n0 0 m\nQ\nX\n");
  EXPECT_EQ(lv_pdf::wrapped_content("q 2 0 0 2 0 0 cm", "X\n"), "q\nq 2 0 0 2 0 0 cm\nQ\nQ\nX\n");
  // A restore of a state the content never saved takes back an extra q of ours, not the outer one.
  EXPECT_EQ(lv_pdf::wrapped_content("Q 2 0 0 2 0 0 cm q", "X\n"), "q\nq\nQ 2 0 0 2 0 0 cm q\nQ\nQ\nX\n");
  for (const char* content : {"Q Q q", "q q Q", "Q q Q q"}) {
    EXPECT_EQ(lv_pdf::nesting(lv_pdf::wrapped_content(content, "")), (Nesting{0, 0})) << content;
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

}  // namespace
