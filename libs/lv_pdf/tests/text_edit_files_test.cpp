#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lv_pdf/edit.hpp"
#include "lv_test/scratch_dir.hpp"
#include "pdf_files.hpp"

namespace {

using lv_pdf::PageEdit;
using lv_pdf::TextCounters;
using lv_pdf::text::LineEdit;
using lv_pdf_test::line_edit;

PageEdit text_edit(std::size_t index, std::vector<LineEdit> lines) {
  lv_pdf::Overlay overlay = lv_pdf_test::marked_overlay(612, 792, 0);
  overlay.edits = std::move(lines);
  return {index, std::move(overlay), std::nullopt};
}

std::string one_page(const std::string& content) {
  std::string widths;
  for (int i = 32; i <= 126; ++i) widths += "500 ";
  return lv_pdf_test::document(
      {"/MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
       "/FirstChar 32 /LastChar 126 /Widths [" +
           widths + "] >>",
       lv_pdf_test::stream(content)});
}

// Poppler reads the new line and not the old one, the file stays sound, and the text after the old line
// in the same text object is drawn exactly where it was.
TEST(PdfTextEditFiles, AnInPlaceLineReadsBackAsTheNewTextAndLeavesItsNeighbourWhereItWas) {
  lv_test::ScratchDir dir;
  lv_pdf_test::write_file(dir / "in.pdf",
                          one_page("BT /F1 24 Tf 72 700 Td (Hello) Tj (NEXT) Tj 0 -40 Td (Below) Tj ET"));
  const auto counters = lv_pdf::write_edited(
      dir / "in.pdf", {text_edit(0, {line_edit("Hello", "Bye", 72, 92, 24)})}, dir / "out.pdf");
  ASSERT_TRUE(counters) << counters.error().text();
  EXPECT_EQ(*counters, (TextCounters{1, 1, 0, 0, 0}));
  EXPECT_EQ(lv_pdf_test::qpdf_check(dir / "out.pdf").exit_code, 0);
  const std::string text = lv_pdf_test::pdf_text(dir / "out.pdf", 1);
  EXPECT_NE(text.find("Bye"), std::string::npos) << text;
  EXPECT_NE(text.find("NEXT"), std::string::npos) << text;
  EXPECT_NE(text.find("Below"), std::string::npos) << text;
  EXPECT_EQ(text.find("Hello"), std::string::npos) << text;

  const auto before = lv_pdf_test::render(dir / "in.pdf");
  const auto after = lv_pdf_test::render(dir / "out.pdf");
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 1u);
  int dark = 0;
  // "NEXT" starts at x = 72 + 5 * 12 = 132; "Below" lies 40 units lower.
  for (int y = 60; y < 140; ++y) {
    for (int x = 132; x < 300; ++x) {
      EXPECT_EQ(std::memcmp(before[0].at(x, y), after[0].at(x, y), 3), 0) << x << "," << y;
      dark += before[0].at(x, y)[0] < 128;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(dark, 50);  // the compared area does hold text
}

// A line that is not found whole is covered, and the counters say so: its old text is still in the file.
TEST(PdfTextEditFiles, ACoveredLineIsCountedAsOneThatStillHoldsItsOldText) {
  lv_test::ScratchDir dir;
  lv_pdf_test::write_file(dir / "in.pdf", one_page("BT /F1 24 Tf 72 700 Td (Hello there) Tj ET"));
  const auto counters = lv_pdf::write_edited(
      dir / "in.pdf", {text_edit(0, {line_edit("Hello", "Bye \xE2\x86\x92", 72, 92, 24)})}, dir / "out.pdf");
  ASSERT_TRUE(counters) << counters.error().text();
  EXPECT_EQ(*counters, (TextCounters{1, 0, 1, 1, 1}));
  EXPECT_EQ(lv_pdf_test::qpdf_check(dir / "out.pdf").exit_code, 0);
  const std::string text = lv_pdf_test::pdf_text(dir / "out.pdf", 1);
  EXPECT_NE(text.find("Bye"), std::string::npos) << text;
  EXPECT_NE(text.find("there"), std::string::npos) << text;
}

// Text drawn inside a form is out of reach: the line is covered and the new one drawn over it.
TEST(PdfTextEditFiles, ALineInsideAFormIsCoveredAndTheNewOneDrawn) {
  lv_test::ScratchDir dir;
  lv_pdf_test::write_file(
      dir / "in.pdf",
      lv_pdf_test::document(
          {"/MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> /XObject << /Fm1 4 0 R >> >> "
           "/Contents 5 0 R"},
          {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
           "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> " +
               lv_pdf_test::stream("BT /F1 24 Tf 72 700 Td (Hello) Tj ET").substr(3),
           lv_pdf_test::stream("/Fm1 Do")}));
  const auto counters = lv_pdf::write_edited(
      dir / "in.pdf", {text_edit(0, {line_edit("Hello", "Bye", 72, 92, 24)})}, dir / "out.pdf");
  ASSERT_TRUE(counters) << counters.error().text();
  EXPECT_EQ(*counters, (TextCounters{1, 0, 1, 1, 0}));
  EXPECT_EQ(lv_pdf_test::qpdf_check(dir / "out.pdf").exit_code, 0);
  // The end of "Hello" lies past the shorter "Bye": dark before, paper after.
  const auto dark_past_new_text = [](const lv_pdf_test::Rendered& page) {
    int dark = 0;
    for (int y = 70; y < 92; ++y) {
      for (int x = 116; x < 127; ++x) dark += page.at(x, y)[0] < 128;
    }
    return dark;
  };
  EXPECT_GT(dark_past_new_text(lv_pdf_test::render(dir / "in.pdf").at(0)), 10);
  EXPECT_EQ(dark_past_new_text(lv_pdf_test::render(dir / "out.pdf").at(0)), 0);
  EXPECT_NE(lv_pdf_test::pdf_text(dir / "out.pdf", 1).find("Bye"), std::string::npos);
}

// A real file: Times-Roman, not embedded, on an upright page and on a page turned by 180 degrees.
TEST(PdfTextEditFiles, LinesOfARealFileAreReplacedOnUprightAndTurnedPages) {
  lv_test::ScratchDir dir;
  const auto source = std::filesystem::path(LV_FIXTURES_DIR) / "pdf" / "rotated.pdf";
  // Both pages show their line at (72, 720); the turned page shows it at picture point (540, 720).
  const auto counters =
      lv_pdf::write_edited(source,
                           {text_edit(0, {line_edit("Original page 1", "Edited first", 72, 72, 15)}),
                            text_edit(1, {line_edit("Original page 2", "Edited second", 420, 720, 15)})},
                           dir / "out.pdf");
  ASSERT_TRUE(counters) << counters.error().text();
  EXPECT_EQ(*counters, (TextCounters{2, 2, 0, 0, 0}));
  EXPECT_EQ(lv_pdf_test::qpdf_check(dir / "out.pdf").exit_code, 0);
  for (const auto& [page, edited] : {std::pair{1, "Edited first"}, std::pair{2, "Edited second"}}) {
    const std::string text = lv_pdf_test::pdf_text(dir / "out.pdf", page);
    EXPECT_NE(text.find(edited), std::string::npos) << text;
    EXPECT_EQ(text.find("Original"), std::string::npos) << text;
  }
  EXPECT_NE(lv_pdf_test::pdf_text(dir / "out.pdf", 3).find("Original page 3"), std::string::npos);
}

}  // namespace
