#include "text_runs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts.hpp"
#include "pdf_files.hpp"

namespace {

using lv_pdf::text::collect_runs;
using lv_pdf::text::FontTable;

// /F1: a simple font whose glyphs are all 500 wide; /F2: a Type0 font, 1000 wide, read through a
// ToUnicode map in which 0x0020 is a space and 0x0010 the ligature fi.
FontTable test_fonts() {
  const std::string cmap =
      "2 beginbfchar <0020> <0020> <0010> <00660069> endbfchar 1 beginbfrange <0041> <005A> <0041> "
      "endbfrange";
  auto opened = lv_pdf_test::open_bytes(lv_pdf_test::document(
      {"/MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >>"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar 32 "
       "/LastChar 126 /Widths [" +
           [] {
             std::string w;
             for (int i = 32; i <= 126; ++i) w += "500 ";
             return w;
           }() +
           "] >>",
       "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Gothic /Encoding /Identity-H /DescendantFonts [<< "
       "/Type /Font /Subtype /CIDFontType2 /DW 1000 >>] /ToUnicode 5 0 R >>",
       lv_pdf_test::stream(cmap)}));
  return lv_pdf::text::font_table(opened.pages[0]);
}

struct Expected {
  std::u32string text;
  double x, y;
};

TEST(PdfTextRuns, RunsStartWhereAViewerPutsTheirText) {
  const struct {
    std::string content;
    std::vector<Expected> runs;
  } cases[] = {
      {"BT /F1 12 Tf 72 700 Td (Hi) Tj (x) Tj ET", {{U"Hi", 72, 700}, {U"x", 84, 700}}},
      // The kerning number moves the next string back by 120 / 1000 of the size.
      {"BT /F1 10 Tf [(A) 120 (B)] TJ (C) Tj ET", {{U"AB", 0, 0}, {U"C", 8.8, 0}}},
      {"BT /F1 10 Tf 2 Tc 3 Tw (a b) Tj (x) Tj ET", {{U"a b", 0, 0}, {U"x", 24, 0}}},
      {"BT /F1 10 Tf 3 Tw 50 Tz ( ) Tj (x) Tj ET", {{U" ", 0, 0}, {U"x", 4, 0}}},
      // A two-byte space gets no word spacing.
      {"BT /F2 10 Tf 3 Tw <00200041> Tj <0042> Tj ET", {{U" A", 0, 0}, {U"B", 20, 0}}},
      {"BT /F1 10 Tf 2 Ts 5 5 Td (a) Tj ET", {{U"a", 5, 7}}},
      {"2 0 0 2 0 0 cm BT /F1 10 Tf 5 5 Td (a) Tj ET", {{U"a", 10, 10}}},
      {"2 0 0 2 0 cm BT /F1 10 Tf 5 5 1 Td 7 8 Td (a) Tj ET", {{U"a", 7, 8}}},
      {"q 2 0 0 2 0 0 cm Q Q BT /F1 10 Tf 1 1 Td (a) Tj ET", {{U"a", 1, 1}}},
      {"BT /F1 10 Tf 0 1 -1 0 100 100 Tm (ab) Tj (c) Tj ET", {{U"ab", 100, 100}, {U"c", 100, 110}}},
      {"BT /F1 10 Tf 14 TL 10 100 Td (a) Tj T* (b) Tj (c) ' 1 2 (d) \" 0 -20 TD (e) Tj T* (f) Tj ET",
       {{U"a", 10, 100}, {U"b", 10, 86}, {U"c", 10, 72}, {U"d", 10, 58}, {U"e", 10, 38}, {U"f", 10, 18}}},
      {"BT (a) Tj /F9 10 Tf (b) Tj /F1 10 Tf (c) Tj ET", {{U"", 0, 0}, {U"", 0, 0}, {U"c", 0, 0}}},
      {"BT /F2 10 Tf <0010> Tj ET", {{U"f", 0, 0}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    FontTable fonts = test_fonts();
    const auto page = collect_runs(c.content, fonts);
    EXPECT_TRUE(page.parsed) << c.content;
    ASSERT_EQ(page.runs.size(), c.runs.size()) << c.content;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      EXPECT_EQ(page.runs[i].text, c.runs[i].text) << c.content << " run " << i;
      EXPECT_NEAR(page.runs[i].origin.x, c.runs[i].x, 1e-9) << c.content << " run " << i;
      EXPECT_NEAR(page.runs[i].origin.y, c.runs[i].y, 1e-9) << c.content << " run " << i;
    }
  }
}

TEST(PdfTextRuns, RunsCountEveryOperationAndRecordTheFirstCodeOfEachCharacter) {
  FontTable fonts = test_fonts();
  const auto page = collect_runs("q BT /F1 9 Tf (ab) Tj [(b) -5 (a)] TJ /F2 9 Tf <0041> Tj ET Q", fonts);
  ASSERT_EQ(page.runs.size(), 3u);
  EXPECT_EQ(page.runs[0].op, 3u);
  EXPECT_EQ(page.runs[1].op, 4u);
  EXPECT_EQ(page.runs[2].op, 6u);
  EXPECT_EQ(page.runs[2].font, "/F2");
  EXPECT_EQ(fonts.info.at("/F1").seen.size(), 2u);
  EXPECT_EQ(fonts.info.at("/F2").seen.at(U'A'), std::string("\0A", 2));
}

// A blanked operation shows nothing and moves the text position by what its strings did, so what
// follows in the same text object stays put.
TEST(PdfTextRuns, BlanksMoveTheTextPositionAsTheStringsDid) {
  const struct {
    std::string content;
    std::string blanked;  // the first run's bytes and its replacement
  } cases[] = {
      {"BT /F1 12 Tf (Hello) Tj ET", "[-2500] TJ"},
      {"BT /F1 12 Tf <48656C6C6F> Tj ET", "[-2500] TJ"},
      {"BT /F1 10 Tf 2 Tc [(He) -100 <6C6C6F>] TJ ET", "[-1400 -100 -2100] TJ"},
      {"BT /F1 10 Tf 12 TL (ab) ' ET", "T* [-1000] TJ"},
      {"BT /F1 10 Tf 12 TL 1 2 (ab) \" ET", "1 Tw 2 Tc T* [-1400] TJ"},
      {"BT /F1 10 Tf 3 Tw ( ) Tj ET", "[-800] TJ"},
      {"BT /F2 10 Tf 3 Tw <0020> Tj ET", "[-1000] TJ"},  // no word spacing for a two-byte space
      {"BT /F1 0 Tf <4142> Tj ET", "<> Tj"},
      {"BT /F1 10 Tf 0 Tz (ab) Tj ET", "() Tj"},
  };
  for (const auto& c : cases) {
    FontTable fonts = test_fonts();
    const auto page = collect_runs(c.content, fonts);
    ASSERT_EQ(page.blanks.size(), 1u) << c.content;
    EXPECT_EQ(page.blanks[0].replacement, c.blanked) << c.content;
    const std::string shown =
        c.content.substr(page.blanks[0].start, page.blanks[0].end - page.blanks[0].start);
    EXPECT_TRUE(shown.ends_with("Tj") || shown.ends_with("TJ") || shown.ends_with("'") ||
                shown.ends_with("\""))
        << shown;
  }
}

// The 50 MB case is timed in the benchmarks; this one only shows nothing in the way grows faster.
TEST(PdfTextRuns, ALargeTextObjectIsReadInOnePass) {
  std::string content = "BT /F1 10 Tf ";
  while (content.size() < 4u << 20) content += "(abcdefghijklmnopqrstuvwxyz0123456789) Tj [(x) 5 <41>] TJ\n";
  content += "ET";
  FontTable fonts = test_fonts();
  const auto page = collect_runs(content, fonts);
  EXPECT_TRUE(page.parsed);
  EXPECT_GT(page.runs.size(), 140'000u);
}

}  // namespace
