/*
 * Checks how font dictionaries and /ToUnicode maps are read, with both written as text in the
 * tests, so no PDF document is needed. Tables pair an input with its expected result, and an empty
 * optional stands for a code or character without a counterpart. Encodings are tested through
 * read_code(), win_ansi_code() and parsed maps, the remaining facts through font_info().
 */
#include "fonts.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>

#include "simple_encodings.hpp"
#include "to_unicode.hpp"

namespace {

using lv_pdf::text::font_encoding;
using lv_pdf::text::font_info;
using lv_pdf::text::ToUnicode;

QPDFObjectHandle dict(const std::string& text) { return QPDFObjectHandle::parse(text); }

// A font without an encoding and a code without a text both give none, so a case expecting none
// does not tell them apart.
std::optional<std::u32string> read_code(const std::string& font, const std::string& code) {
  const auto encoding = font_encoding(dict(font));
  if (!encoding) return std::nullopt;
  return encoding->text(code);
}

TEST(PdfFontEncodings, SimpleFontsReadTheirCodesThroughTheNamedEncodingAndItsDifferences) {
  // A number in /Differences sets the code of the next name and later names count up: 65 to 68 for
  // the first four, then 1 for /ffi. The name at 68 stands for no character and must hide the D of
  // the base encoding, while 69 is not listed and keeps its E.
  const std::string differences =
      "<< /Subtype /Type1 /Encoding << /BaseEncoding /WinAnsiEncoding "
      "/Differences [65 /uni0416 /Euro.alt /u1F600 /notaglyphname 1 /ffi] >> >>";
  const struct {
    std::string font;
    std::string code;
    std::optional<std::u32string> text;
  } cases[] = {
      {"<< /Subtype /Type1 /Encoding /WinAnsiEncoding >>", "\x80", U"\u20AC"},
      {"<< /Subtype /Type1 /Encoding /WinAnsiEncoding >>", "\x97", U"\u2014"},
      {"<< /Subtype /Type1 /Encoding /WinAnsiEncoding >>", "\xEF", U"\u00EF"},
      {"<< /Subtype /Type1 /Encoding /WinAnsiEncoding >>", "\x81", std::nullopt},
      {"<< /Subtype /TrueType /Encoding /MacRomanEncoding >>", "\x8A", U"\u00E4"},
      {"<< /Subtype /TrueType /Encoding /MacRomanEncoding >>", "\xD1", U"\u2014"},
      // Without /Encoding a simple font reads as the standard encoding: curly quotes, fi at 0xAE.
      {"<< /Subtype /Type1 >>", "'", U"\u2019"},
      {"<< /Subtype /Type1 >>", "\xAE", U"\uFB01"},
      {"<< /Subtype /Type1 >>", "\xE8", U"\u0141"},
      {differences, "A", U"\u0416"},
      {differences, "B", U"\u20AC"},
      {differences, "C", U"\U0001F600"},
      {differences, "D", std::nullopt},
      {differences, "E", U"E"},
      {differences, "\x01", U"\uFB03"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_code(c.font, c.code), c.text) << c.font << " code " << static_cast<int>(c.code[0] & 0xFF);
  }
}

TEST(PdfFontEncodings, WinAnsiWritesLatinAndTheTwentySevenExtraCharactersOnly) {
  using lv_pdf::text::win_ansi_code;
  EXPECT_EQ(win_ansi_code(U'a'), 'a');
  EXPECT_EQ(win_ansi_code(U'\u00EF'), 0xEF);
  EXPECT_EQ(win_ansi_code(U'\u2014'), 0x97);
  EXPECT_EQ(win_ansi_code(U'\u20AC'), 0x80);
  EXPECT_EQ(win_ansi_code(U'\u0178'), 0x9F);
  EXPECT_EQ(win_ansi_code(U'\u2192'), std::nullopt);
  EXPECT_EQ(win_ansi_code(U'\n'), std::nullopt);
  EXPECT_EQ(win_ansi_code(U'\u0081'), std::nullopt);
  int extra = 0;
  // Starts past Latin-1, so what counts are the characters WinAnsi puts at 0x80 to 0x9F: 32 places
  // less five without a character.
  for (char32_t c = 0x100; c < 0x10000; ++c) extra += win_ansi_code(c).has_value();
  EXPECT_EQ(extra, 27);
}

// The codespace strings lie outside the sections and are skipped. The second bfchar section names
// 0x21 again, inside the range from 0x20 to 0x22.
const char* const kCmap = R"(/CIDInit /ProcSet findresource begin 12 dict begin begincmap
/CMapName /Test def
1 begincodespacerange <0000> <FFFF> endcodespacerange
4 beginbfchar
<0003> <0020>
<0010> <00660069>
<0011> <D83DDE00>
<0012> <D800>
endbfchar
3 beginbfrange
<0020> <0022> <0041>
<0030> <0031> [<0078> <D835DC9C>]
<0050> <0040> <0061>
endbfrange
1 beginbfchar
<0021> <005A>
endbfchar
endcmap CMapName currentdict /CMap defineresource pop end end)";

TEST(PdfFontEncodings, ToUnicodeReadsCharsRangesListsAndSurrogatePairs) {
  const ToUnicode map = ToUnicode::parse(kCmap);
  const struct {
    std::uint32_t code;
    std::optional<std::u32string> text;
  } cases[] = {
      {0x03, U" "},         {0x10, U"fi"}, {0x11, U"\U0001F600"}, {0x12, U"\uFFFD"},  // a lone high surrogate
      {0x20, U"A"},         {0x21, U"Z"},  // written after the range, so it wins
      {0x22, U"C"},         {0x30, U"x"},  {0x31, U"\U0001D49C"}, {0x32, std::nullopt},
      {0x45, std::nullopt},  // inside the backwards range, which maps nothing
      {0x50, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(map.text(c.code), c.text) << std::hex << c.code;
}

TEST(PdfFontEncodings, HostileCmapsStayBoundedAndReadWhatTheyCan) {
  // The loop names even codes only and starts over after 32768 entries, so 0x0004 comes at i = 2,
  // 32770, 65538 and 98306. The last has 98306 % 26 = 0, hence the A expected below, where the
  // first would give C.
  std::string cmap = "100000 beginbfrange\n";
  for (int i = 0; i < 100000; ++i)
    cmap += fmt::format("<{:04X}> <{:04X}> <{:04X}>\n", i * 2 % 65536, i * 2 % 65536, 0x41 + i % 26);
  // The loop leaves the odd code 0x0001 free for the reversed pair. 0xFFFF is the second code of
  // its range, so it reads as U+FFFF plus 1.
  cmap += "<FFFF> <0000> <0041>\n<FFFE> <FFFF> <FFFF>\nendbfrange\n1 beginbfchar <0001> <DC00D800> endbfchar";
  // Here endbfrange closes the list as well as the section, so 0x0301 and 0x0302 keep their texts
  // and the codes after it belong to no section.
  cmap += " 1 beginbfrange <0301> <0311> [<0041> <0042> endbfrange <0400> <0410";  // cut off
  const auto start = std::chrono::steady_clock::now();
  const ToUnicode map = ToUnicode::parse(cmap);
  // An odd code such as 0x2001 has no entry, so its lookup walks back the full 64 steps.
  for (std::uint32_t code = 0; code < 65536; ++code) (void)map.text(code);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(map.text(0x0004), U"A");             // the last of the four ranges that name it
  EXPECT_EQ(map.text(0x0001), U"\uFFFD\uFFFD");  // a reversed pair
  EXPECT_EQ(map.text(0xFFFF), U"\U00010000");
  EXPECT_EQ(map.text(0x0301), U"A");
  EXPECT_EQ(map.text(0x0303), std::nullopt);  // past the short list
}

TEST(PdfFontFacts, WidthsFlagsAndNamesFallBackAsAViewerAssumes) {
  // A subset tag takes six capitals and a plus, so ABCDE+Foo has none. A /Widths entry that is no
  // number holds its place as 0, or the widths after it would move to other codes. /FirstChar is
  // cut to a whole number, 3.9 to 3, and held at the maximum when too large. A composite font
  // without /DW expects 1000, but 0 when it has no descendant at all.
  const struct {
    std::string font;
    std::string base_font;
    double default_width;
    bool subset, two_byte;
    std::int64_t flags, first_char;
    std::vector<double> widths;
  } cases[] = {
      {"<< /Subtype /TrueType /BaseFont /ABCDEF+CourierNewPSMT >>",
       "ABCDEF+CourierNewPSMT",
       600,
       true,
       false,
       0,
       0,
       {}},
      {"<< /Subtype /Type1 /BaseFont /Helvetica >>", "Helvetica", 500, false, false, 0, 0, {}},
      {"<< /Subtype /Type1 /BaseFont /ABCDE+Foo >>", "ABCDE+Foo", 500, false, false, 0, 0, {}},
      {"<< /Subtype /Type1 /BaseFont /F#ff >>", "F\uFFFD", 500, false, false, 0, 0, {}},
      {"<< /Subtype /Type1 /FirstChar 3.9 /Widths [250 /x 7.5] /FontDescriptor << /Flags 33 /MissingWidth "
       "321 >> >>",
       "",
       321,
       false,
       false,
       33,
       3,
       {250, 0, 7.5}},
      {"<< /Subtype /Type0 /BaseFont /X /DescendantFonts [<< /DW 1000 >>] >>",
       "X",
       1000,
       false,
       true,
       0,
       0,
       {}},
      {"<< /Subtype /Type0 /DescendantFonts [<< /FontDescriptor << /Flags 4 >> >>] >>",
       "",
       1000,
       false,
       true,
       4,
       0,
       {}},
      {"<< /Subtype /Type0 /DescendantFonts [] >>", "", 0, false, true, 0, 0, {}},
      {"<< /Subtype /Type1 /FirstChar 99999999999999999999999.0 /FontDescriptor << /Flags (x) >> >>",
       "",
       500,
       false,
       false,
       0,
       std::numeric_limits<std::int64_t>::max(),
       {}},
  };
  for (const auto& c : cases) {
    const auto info = font_info(dict(c.font));
    EXPECT_EQ(info.base_font, c.base_font) << c.font;
    EXPECT_EQ(info.default_width, c.default_width) << c.font;
    EXPECT_EQ(info.subset, c.subset) << c.font;
    EXPECT_EQ(info.two_byte, c.two_byte) << c.font;
    EXPECT_EQ(info.flags, c.flags) << c.font;
    EXPECT_EQ(info.first_char, c.first_char) << c.font;
    EXPECT_EQ(info.widths, c.widths) << c.font;
  }
}

TEST(PdfFontFacts, EncodedHoldsEachCharacterOfASimpleFontOnceAtItsFirstCode) {
  // B sits at 65 through /Differences and at 66 through the standard encoding; the lower code
  // wins, so it is written as the byte A.
  const auto info = font_info(dict("<< /Subtype /Type1 /Encoding << /Differences [65 /B] >> >>"));
  EXPECT_EQ(info.encoded.at(U'B'), "A");
  EXPECT_EQ(info.encoded.at(U'\u2019'), "'");
  EXPECT_FALSE(info.encoded.contains(U'\u20AC'));
  EXPECT_TRUE(font_info(dict("<< /Subtype /Type0 >>")).encoded.empty());
}

}  // namespace
