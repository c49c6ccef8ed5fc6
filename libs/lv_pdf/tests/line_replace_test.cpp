/*
 * Checks how edited text lines are taken out of a page's content stream and drawn again. Each test
 * builds a one-page document and hands its content with a list of edits to text::apply, which
 * returns the rewritten content, extra operators that draw the new text, the standard fonts it
 * added and counters. A line whose runs are all found is removed in place; any other is covered
 * and drawn over. Expected strings are compared byte by byte, so operator spacing and number
 * format are part of what is checked.
 */
#include "line_replace.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lv_pdf/edit.hpp"
#include "lv_pdf/geometry.hpp"
#include "pdf_files.hpp"

namespace {

using lv_pdf::TextCounters;
using lv_pdf::text::LineEdit;

// One width for each code from 32 to 126 keeps the expected numbers simple: "Hello" is 5 x 500 =
// 2500 thousandths of the font size.
std::string widths_500() {
  std::string widths = "/FirstChar 32 /LastChar 126 /Widths [";
  for (int i = 32; i <= 126; ++i) widths += "500 ";
  return widths + "]";
}

// A 612 x 792 page whose /F1 is Helvetica, all glyphs 500 wide, with `fonts` as further /Font entries
// (objects 5, 6, ... given in `objects`) and `content` as its content.
lv_pdf_test::Opened page(const std::string& content, const std::string& fonts = "",
                         const std::vector<std::string>& objects = {}) {
  // The order fixes the object numbers: the font is 3 and the content 4, as the page entry refers
  // to them, so further objects must come after these two.
  std::vector<std::string> extra{
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding " + widths_500() +
          " >>",
      lv_pdf_test::stream(content)};
  extra.insert(extra.end(), objects.begin(), objects.end());
  return lv_pdf_test::open_bytes(lv_pdf_test::document(
      {"/MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R " + fonts + " >> >> /Contents 4 0 R"},
      extra));
}

// With no turn and one pixel per unit, pixel (x, y) maps to (x, 792 - y).
const lv_pdf::Placement kPlace = lv_pdf::placement({0, 0, 612, 792}, 0, 612, 792);

// A line whose baseline starts at (x, y) in user space; the picture has one pixel per unit.
LineEdit line(const std::string& original, const std::string& text, double x = 72, double y = 700,
              double size = 12) {
  // The picture's y runs down from the top, so a baseline at 700 is passed as 92.
  return lv_pdf_test::line_edit(original, text, x, 792 - y, size);
}

// Keeps the document together with the patch, because the font handles in the patch belong to it
// and are of use only while it is alive.
struct Applied {
  lv_pdf_test::Opened opened;  // the document the standard fonts were added to
  lv_pdf::text::TextPatch patch;
  TextCounters counters;
};

Applied apply_on(lv_pdf_test::Opened opened, const std::string& content, const std::vector<LineEdit>& edits,
                 const lv_pdf::Placement& place = kPlace) {
  // The document is moved in first, so that apply adds its fonts to the copy that is returned.
  Applied out{std::move(opened), {}, {}};
  out.patch = lv_pdf::text::apply(*out.opened.pdf, out.opened.pages[0], content, place, edits, out.counters);
  return out;
}

Applied apply(const std::string& content, const std::vector<LineEdit>& edits, const std::string& fonts = "",
              const std::vector<std::string>& objects = {}) {
  // The same content goes into the page and to apply, so the fonts it names can be looked up in
  // that page's resources.
  return apply_on(page(content, fonts, objects), content, edits);
}

TEST(PdfLineReplace, AnExactLineIsTakenOutInPlaceAndRedrawnInItsOwnFont) {
  auto [opened, patch, counters] =
      apply("BT /F1 12 Tf 72 700 Td (Hello) Tj ( world) Tj ET", {line("Hello", "Howdy")});
  // TJ subtracts its numbers, so -2500 moves the pen right by 2500 / 1000 x 12 = 30 units, just as
  // "Hello" did. Without it " world" would slide left to 72.
  EXPECT_EQ(patch.content, "BT /F1 12 Tf 72 700 Td [-2500] TJ ( world) Tj ET");
  // In order: edits, lines taken out in place, lines covered, lines drawn in a standard font; the
  // last one is raised by a character that has no code, as the arrow in later tests.
  EXPECT_EQ(counters, (TextCounters{1, 1, 0, 0, 0}));
  EXPECT_EQ(patch.extra, "q\n0 0 0 rg\nBT\n/F1 12 Tf\n1 0 0 1 72 700 Tm\n(Howdy) Tj\nET\nQ\n");
  EXPECT_TRUE(patch.fonts.empty());
}

TEST(PdfLineReplace, ALineIsExactOnlyWhenItsRunsSpellItWhole) {
  const std::string ligature_font = "/F3 5 0 R";
  const std::vector<std::string> ligature_objects{
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Differences [1 /ffi] >> >>"};
  // At size 12 a baseline 3.5 units off still matches and 3.7 does not; a start 7.19 units off
  // matches and 7.21 does not. Code 1 in /F3 is the ffi ligature, so four codes spell the six
  // letters of "Office"; that font has no /Widths, and each code is expected to count as 500.
  const struct {
    std::string content;
    LineEdit edit;
    bool exact;
    std::string after;
  } cases[] = {
      {"BT /F1 12 Tf 72 700 Td (Hel) Tj (lo world) Tj ET", line("Hello world", "x"), true,
       "BT /F1 12 Tf 72 700 Td [-1500] TJ [-4000] TJ ET"},
      {"BT /F3 12 Tf 72 700 Td (O\\001ce) Tj ET", line("Office", "x"), true,
       "BT /F3 12 Tf 72 700 Td [-2000] TJ ET"},
      // One string holding two lines is no candidate: it stays, under the cover.
      {"BT /F1 12 Tf 72 700 Td (Hello there) Tj ET", line("Hello", "x"), false,
       "BT /F1 12 Tf 72 700 Td (Hello there) Tj ET"},
      {"BT /F1 12 Tf 72 703.7 Td (Hello) Tj ET", line("Hello", "x"), false,
       "BT /F1 12 Tf 72 703.7 Td (Hello) Tj ET"},
      {"BT /F1 12 Tf 72 703.5 Td (Hello) Tj ET", line("Hello", "x"), true,
       "BT /F1 12 Tf 72 703.5 Td [-2500] TJ ET"},
      {"BT /F1 12 Tf 72.81 700 Td (Hello) Tj ET", line("Hello", "x", 80), true,
       "BT /F1 12 Tf 72.81 700 Td [-2500] TJ ET"},
      {"BT /F1 12 Tf 72.79 700 Td (Hello) Tj ET", line("Hello", "x", 80), false,
       "BT /F1 12 Tf 72.79 700 Td (Hello) Tj ET"},
      // The first word drawn inside a form: the part found is still taken out, and the line covered.
      {"/Fm1 Do BT /F1 12 Tf 102 700 Td (world) Tj ET", line("Hello world", "x"), false,
       "/Fm1 Do BT /F1 12 Tf 102 700 Td [-2500] TJ ET"},
  };
  for (const auto& c : cases) {
    auto [opened, patch, counters] = apply(c.content, {c.edit}, ligature_font, ligature_objects);
    EXPECT_EQ(patch.content, c.after) << c.content;
    EXPECT_EQ(counters.in_place, c.exact ? 1u : 0u) << c.content;
    EXPECT_EQ(counters.covered, c.exact ? 0u : 1u) << c.content;
    // A cover is a filled shape, so a fill right before the restoring Q shows that one was drawn.
    EXPECT_EQ(patch.extra.find("f\nQ\n") != std::string::npos, !c.exact) << c.content;
  }
}

TEST(PdfLineReplace, TheSpliceKeepsEveryOtherByteAsWritten) {
  const std::string content =
      "BT /F1 12 Tf 72 700 Td <48656C6C6F> Tj 0 -20 Td (K\\145ep \\(me\\)) Tj <4B656570> Tj ET\n"
      "BT /F1 10 Tf 72 600 Td [(Wo) -100 <726C64>] TJ ET";
  // The first line is written in hex and the second is split by kerning inside one TJ array; the
  // second edit has an empty new text.
  auto [opened, patch, counters] = apply(content, {line("Hello", "Hi"), line("World", "", 72, 600, 10)});
  // Only the strings are swapped for their widths: (Wo) becomes -1000 and the three hex codes
  // -1500, while the kerning of -100 between them stays. The untouched strings keep their escapes
  // and hex form.
  EXPECT_EQ(patch.content,
            "BT /F1 12 Tf 72 700 Td [-2500] TJ 0 -20 Td (K\\145ep \\(me\\)) Tj <4B656570> Tj ET\n"
            "BT /F1 10 Tf 72 600 Td [-1000 -100 -1500] TJ ET");
  EXPECT_EQ(counters, (TextCounters{2, 2, 0, 0, 0}));
  // A blank new text draws nothing.
  EXPECT_EQ(patch.extra.find("BT"), patch.extra.rfind("BT"));
}

TEST(PdfLineReplace, TextTheOwnFontCannotWriteGoesToAStandardFontInWinAnsi) {
  // The arrow has no WinAnsi code, so /F1 cannot write this text, and the whole line changes font
  // rather than the arrow alone.
  auto [opened, patch, counters] =
      apply("BT /F1 12 Tf 72 700 Td (Hello) Tj ET", {line("Hello", "na\u00EFve \u2014\u20AC\u2192\t")});
  EXPECT_EQ(counters, (TextCounters{1, 1, 0, 1, 1}));
  ASSERT_EQ(patch.fonts.size(), 1u);
  EXPECT_EQ(patch.fonts[0].first, "/LvrF1");
  QPDFObjectHandle font = patch.fonts[0].second;
  EXPECT_TRUE(font.isIndirect());
  // Just the four keys checked below: a standard Type 1 font may leave out its widths and
  // descriptor.
  EXPECT_EQ(font.getKeys().size(), 4u);
  EXPECT_TRUE(font.getKey("/Type").isNameAndEquals("/Font"));
  EXPECT_TRUE(font.getKey("/Subtype").isNameAndEquals("/Type1"));
  EXPECT_TRUE(font.getKey("/BaseFont").isNameAndEquals("/Helvetica"));
  EXPECT_TRUE(font.getKey("/Encoding").isNameAndEquals("/WinAnsiEncoding"));
  EXPECT_NE(patch.extra.find("/LvrF1 12 Tf\n"), std::string::npos) << patch.extra;
  // WinAnsi codes above 126 are written in octal: \357 is the i with diaeresis, \227 the dash,
  // \200 the euro sign. The arrow becomes "?" and the tab a space.
  EXPECT_NE(patch.extra.find("(na\\357ve \\227\\200? ) Tj"), std::string::npos) << patch.extra;
}

TEST(PdfLineReplace, StandardFontsAreSharedAndNeverTakeANameThePageUses) {
  const std::string content = "BT /F3 12 Tf 72 500 Td (Hello) Tj ET";
  // The first two edits have no original text to find, so they are covered and share one
  // Helvetica. The third is found in /F3, and its bold flag asks for Times-Bold.
  std::vector<LineEdit> edits{line("", "one", 72, 700), line("", "two", 72, 650),
                              line("Hello", "\u2192", 72, 500)};
  edits[2].bold = true;
  auto [opened, patch, counters] =
      apply(content, edits, "/F3 5 0 R /LvrF1 3 0 R",
            {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"});
  EXPECT_EQ(counters, (TextCounters{3, 1, 2, 3, 1}));
  ASSERT_EQ(patch.fonts.size(), 2u);
  // The page already uses /LvrF1, so numbering starts at the next free name.
  EXPECT_EQ(patch.fonts[0].first, "/LvrF2");
  EXPECT_EQ(patch.fonts[0].second.getKey("/BaseFont").getName(), "/Helvetica");
  EXPECT_EQ(patch.fonts[1].first, "/LvrF3");
  EXPECT_EQ(patch.fonts[1].second.getKey("/BaseFont").getName(), "/Times-Bold");
}

TEST(PdfLineReplace, TheStandardFontFollowsTheOwnFontsFlagsAndName) {
  // Flags 33 is 32 + 1, where 1 means fixed pitch; 66 is 64 + 2, italic and serif. A name holding
  // both "Sans" and "Serif" counts as sans. Bold or italic set on the edit adds to what the font
  // itself says, so /Courier-Oblique with bold gives /Courier-BoldOblique.
  const struct {
    std::string font;
    bool bold, italic;
    std::string standard;
  } cases[] = {
      {"/BaseFont /ABCDEF+Georgia-Bold", false, false, "/Times-Bold"},
      {"/BaseFont /Menlo-Regular", false, false, "/Courier"},
      {"/BaseFont /Whatever /FontDescriptor << /Flags 33 >>", false, false, "/Courier"},
      {"/BaseFont /NotoSansSerif", false, false, "/Helvetica"},
      {"/BaseFont /Foo /FontDescriptor << /Flags 66 >>", false, false, "/Times-Italic"},
      {"/BaseFont /Foo", true, true, "/Helvetica-BoldOblique"},
      {"/BaseFont /Courier-Oblique", true, false, "/Courier-BoldOblique"},
  };
  for (const auto& c : cases) {
    const std::string content = "BT /F3 12 Tf 72 700 Td (Hi) Tj ET";
    // The arrow forces a standard font, whatever the page's own font can write.
    LineEdit edit = line("Hi", "\u2192");
    edit.bold = c.bold;
    edit.italic = c.italic;
    auto [opened, patch, counters] =
        apply(content, {edit}, "/F3 5 0 R", {"<< /Type /Font /Subtype /Type1 " + c.font + " >>"});
    ASSERT_EQ(patch.fonts.size(), 1u) << c.font;
    EXPECT_EQ(patch.fonts[0].second.getKey("/BaseFont").getName(), c.standard) << c.font;
  }
}

// A subset font holds only the glyphs its page shows: only those are written again.
TEST(PdfLineReplace, ASubsetFontReusesOnlyTheCodesThePageShows) {
  const std::string content = "BT /F3 12 Tf 72 700 Td (Hello) Tj ET";
  const std::vector<std::string> subset{
      "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial /Encoding /WinAnsiEncoding >>"};
  const auto kept = apply(content, {line("Hello", "hole")}, "/F3 5 0 R", subset);
  EXPECT_EQ(kept.counters.standard_font, 1u);  // "h" is not shown, only "H"
  // "Hole" needs H, o, l and e, all of which "Hello" shows.
  const auto own = apply(content, {line("Hello", "Hole")}, "/F3 5 0 R", subset);
  EXPECT_EQ(own.counters.standard_font, 0u);
  EXPECT_NE(own.patch.extra.find("/F3 12 Tf"), std::string::npos);
  // A whole simple font writes characters its page never shows.
  const auto whole = apply("BT /F1 12 Tf 72 700 Td (Hello) Tj ET", {line("Hello", "Quiz")});
  EXPECT_EQ(whole.counters.standard_font, 0u);
}

TEST(PdfLineReplace, TrackingWritesCharacterSpacingOnlyWhenItCounts) {
  for (const auto& [tracking, expected] :
       std::vector<std::pair<double, bool>>{{0, false}, {5e-7, false}, {0.05, true}}) {
    // Tracking is a fraction of the font size: 0.05 x 20 gives 1 Tc, while 5e-7 x 20 is too small
    // to be written.
    LineEdit edit = line("", "a", 72, 700, 20);
    edit.tracking = tracking;
    auto [opened, patch, counters] = apply("", {edit});
    EXPECT_EQ(patch.extra.find("\n1 Tc\n") != std::string::npos, expected) << tracking;
  }
}

TEST(PdfLineReplace, WithoutAPlacementEveryEditIsCovered) {
  const std::string content = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET";
  // An all-zero matrix cannot be inverted, so no run can be matched to the line. The content stays
  // as it was, and with no own font found the new text takes a standard one.
  const auto degenerate =
      apply_on(page(content), content, {line("Hello", "Hi")}, lv_pdf::Placement{0, 0, 0, 0, 0, 0, 612, 792});
  EXPECT_EQ(degenerate.counters, (TextCounters{1, 0, 1, 1, 0}));
  EXPECT_EQ(degenerate.patch.content, content);
}

// Content cut off inside a string is read up to the cut; what follows the cut is kept as written.
TEST(PdfLineReplace, ContentCutInsideAStringIsEditedUpToTheCut) {
  // The cut string must come back byte for byte, its \0 escape included, so it cannot be decoded
  // and written anew.
  const std::string cut = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET (a string \\0 never closed";
  const auto edited = apply(cut, {line("Hello", "Hi")});
  EXPECT_EQ(edited.counters, (TextCounters{1, 1, 0, 0, 0}));
  EXPECT_EQ(edited.patch.content, "BT /F1 12 Tf 72 700 Td [-2500] TJ ET (a string \\0 never closed");
}

}  // namespace
