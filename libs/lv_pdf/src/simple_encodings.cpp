/*
 * Builds the character tables of the WinAnsi, MacRoman and Standard encodings and maps between
 * glyph names, characters and WinAnsi codes. The first two tables come from qpdf's converters, one
 * code at a time. The name map pairs the WinAnsi glyph names with that table's characters, and the
 * Standard table finds its upper half through the name lookup. First calls therefore run from
 * standard_encoding through glyph_character and build_names to win_ansi_encoding. This chain must
 * not loop back: each result is a function-local static, and entering one again while it is being
 * initialised is undefined.
 */
#include "simple_encodings.hpp"

#include <charconv>
#include <qpdf/QUtil.hh>
#include <string>
#include <unordered_map>

namespace lv_pdf::text {
namespace {

// Glyph names by WinAnsiEncoding code from 0x20, "-" where the code is unused. The same names, at the
// codes where they appear, name the characters of the other encodings, so this one list serves both the
// WinAnsi table and the name lookup.
constexpr std::string_view win_ansi_names =
    "space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright asterisk "
    "plus comma hyphen period slash zero one two three four five six seven eight nine colon semicolon less "
    "equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z bracketleft backslash "
    "bracketright asciicircum underscore grave a b c d e f g h i j k l m n o p q r s t u v w x y z braceleft "
    "bar braceright asciitilde - Euro - quotesinglbase florin quotedblbase ellipsis dagger daggerdbl "
    "circumflex perthousand Scaron guilsinglleft OE - Zcaron - - quoteleft quoteright quotedblleft "
    "quotedblright bullet endash emdash tilde trademark scaron guilsinglright oe - zcaron Ydieresis nbspace "
    "exclamdown cent sterling currency yen brokenbar section dieresis copyright ordfeminine guillemotleft "
    "logicalnot sfthyphen registered macron degree plusminus twosuperior threesuperior acute mu paragraph "
    "periodcentered cedilla onesuperior ordmasculine guillemotright onequarter onehalf threequarters "
    "questiondown Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla Egrave Eacute Ecircumflex "
    "Edieresis Igrave Iacute Icircumflex Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis "
    "multiply Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn germandbls agrave aacute acircumflex "
    "atilde adieresis aring ae ccedilla egrave eacute ecircumflex edieresis igrave iacute icircumflex "
    "idieresis eth ntilde ograve oacute ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex "
    "udieresis yacute thorn ydieresis";

// Names the standard encoding uses beyond the WinAnsi set, and common ligatures and signs.
constexpr std::pair<std::string_view, char32_t> other_names[] = {
    {"fi", 0xFB01},
    {"fl", 0xFB02},
    {"ff", 0xFB00},
    {"ffi", 0xFB03},
    {"ffl", 0xFB04},
    {"dotlessi", 0x0131},
    {"fraction", 0x2044},
    {"Lslash", 0x0141},
    {"lslash", 0x0142},
    {"hungarumlaut", 0x02DD},
    {"ogonek", 0x02DB},
    {"caron", 0x02C7},
    {"breve", 0x02D8},
    {"dotaccent", 0x02D9},
    {"ring", 0x02DA},
    {"minus", 0x2212},
    {"Omega", 0x03A9},
    {"arrowright", 0x2192},
    {"arrowleft", 0x2190},
    {"notequal", 0x2260},
    {"lessequal", 0x2264},
    {"greaterequal", 0x2265},
    {"infinity", 0x221E},
    {"partialdiff", 0x2202},
    {"summation", 0x2211},
    {"product", 0x220F},
    {"pi", 0x03C0},
    {"radical", 0x221A},
    {"approxequal", 0x2248},
    {"Delta", 0x2206},
    {"lozenge", 0x25CA},
    {"apple", 0xF8FF},
    {"space", 0x0020},
    {"hyphen", 0x002D},
    {"periodcentered", 0x00B7},
    {"mu", 0x00B5},
};

// Asks the converter for the UTF-8 of each single code and reads it back as one character. Codes
// below 0x20 and the code 0x7F are not asked for and stay 0, the mark of a code that shows
// nothing.
ByteTable decoded(std::string (*to_utf8)(const std::string&)) {
  ByteTable table{};
  for (int code = 0x20; code <= 0xFF; ++code) {
    if (code == 0x7F) continue;
    const std::u32string one = [&] {
      const std::string utf8 = to_utf8(std::string(1, static_cast<char>(code)));
      std::u32string out;
      // One character, two to four bytes at most: read it by hand rather than pull in a converter.
      const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
      // No bytes means no character: the table entry stays 0, and p[0] below is not taken from an
      // empty string.
      if (utf8.empty()) return out;
      char32_t c = p[0];
      // The first byte tells the length: below 0x80 one byte, below 0xE0 two, below 0xF0 three,
      // otherwise four.
      std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      // Strips the length bits from the first byte, so that each later byte can add six bits. The
      // euro sign is E2 82 AC: n is 3, the mask 0x3F >> 2 = 0x0F leaves 2, and the loop makes that
      // 0x82, then 0x20AC.
      if (n > 1) c &= 0x3F >> (n - 1);
      for (std::size_t i = 1; i < n && i < utf8.size(); ++i) c = (c << 6) | (p[i] & 0x3F);
      out.push_back(c);
      return out;
    }();
    if (!one.empty()) table[code] = one[0];
  }
  return table;
}

// Walks the name list and the WinAnsi table in step. The keys are views into string literals,
// which live as long as the program, so the map need not own them.
std::unordered_map<std::string_view, char32_t> build_names() {
  std::unordered_map<std::string_view, char32_t> names;
  const ByteTable& win = win_ansi_encoding();
  std::size_t code = 0x20, start = 0;
  while (start < win_ansi_names.size()) {
    std::size_t end = win_ansi_names.find(' ', start);
    if (end == std::string_view::npos) end = win_ansi_names.size();
    const std::string_view name = win_ansi_names.substr(start, end - start);
    if (name != "-") names.emplace(name, win[code]);
    // Counted for "-" entries too, since they hold the place of an unused code: "asciitilde" is
    // 0x7E, the "-" after it 0x7F, and "Euro" 0x80. Leaving one out of the list would shift every
    // later name to the wrong character.
    ++code;
    // Steps over the space; after the last name this lies past the end of the list and stops the
    // loop.
    start = end + 1;
  }
  // "space", "hyphen", "mu" and "periodcentered" are in both lists, and the character given here
  // replaces the one from the table.
  for (const auto& [name, c] : other_names) names.insert_or_assign(name, c);
  return names;
}

// Reads the digits of a "uni" or "u" name, in either letter case. All of them must be used up, so
// "00G1" gives none, as do surrogates and values above 0x10FFFF, which are not characters.
std::optional<char32_t> hex_character(std::string_view digits) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (error != std::errc() || end != digits.data() + digits.size() || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return static_cast<char32_t>(value);
}

}  // namespace

const ByteTable& win_ansi_encoding() {
  // Built on the first call and shared from then on, so the returned reference stays valid between
  // calls.
  static const ByteTable table = [] {
    ByteTable t = decoded(&QUtil::win_ansi_to_utf8);
    // WinAnsiEncoding has no character at these five codes, which are also "-" in the name list.
    // They are cleared whatever the converter returned for them, so that win_ansi_code cannot hand
    // one out.
    for (const int unused : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) t[unused] = 0;
    return t;
  }();
  return table;
}

const ByteTable& mac_roman_encoding() {
  // Taken from the converter as it is, with no code cleared afterwards.
  static const ByteTable table = decoded(&QUtil::mac_roman_to_utf8);
  return table;
}

const ByteTable& standard_encoding() {
  static const ByteTable table = [] {
    ByteTable t{};
    // Printable ASCII stands for itself, except for the two quotes set next: 0x27 is the curly
    // right quote and 0x60 the curly left one. The straight quote and the grave accent sit at 0xA9
    // and 0xC1 instead.
    for (int code = 0x20; code < 0x7F; ++code) t[code] = static_cast<char32_t>(code);
    t[0x27] = 0x2019;
    t[0x60] = 0x2018;
    constexpr std::pair<int, std::string_view> high[] = {{0xA1, "exclamdown"},
                                                         {0xA2, "cent"},
                                                         {0xA3, "sterling"},
                                                         {0xA4, "fraction"},
                                                         {0xA5, "yen"},
                                                         {0xA6, "florin"},
                                                         {0xA7, "section"},
                                                         {0xA8, "currency"},
                                                         {0xA9, "quotesingle"},
                                                         {0xAA, "quotedblleft"},
                                                         {0xAB, "guillemotleft"},
                                                         {0xAC, "guilsinglleft"},
                                                         {0xAD, "guilsinglright"},
                                                         {0xAE, "fi"},
                                                         {0xAF, "fl"},
                                                         {0xB1, "endash"},
                                                         {0xB2, "dagger"},
                                                         {0xB3, "daggerdbl"},
                                                         {0xB4, "periodcentered"},
                                                         {0xB6, "paragraph"},
                                                         {0xB7, "bullet"},
                                                         {0xB8, "quotesinglbase"},
                                                         {0xB9, "quotedblbase"},
                                                         {0xBA, "quotedblright"},
                                                         {0xBB, "guillemotright"},
                                                         {0xBC, "ellipsis"},
                                                         {0xBD, "perthousand"},
                                                         {0xBF, "questiondown"},
                                                         {0xC1, "grave"},
                                                         {0xC2, "acute"},
                                                         {0xC3, "circumflex"},
                                                         {0xC4, "tilde"},
                                                         {0xC5, "macron"},
                                                         {0xC6, "breve"},
                                                         {0xC7, "dotaccent"},
                                                         {0xC8, "dieresis"},
                                                         {0xCA, "ring"},
                                                         {0xCB, "cedilla"},
                                                         {0xCD, "hungarumlaut"},
                                                         {0xCE, "ogonek"},
                                                         {0xCF, "caron"},
                                                         {0xD0, "emdash"},
                                                         {0xE1, "AE"},
                                                         {0xE3, "ordfeminine"},
                                                         {0xE8, "Lslash"},
                                                         {0xE9, "Oslash"},
                                                         {0xEA, "OE"},
                                                         {0xEB, "ordmasculine"},
                                                         {0xF1, "ae"},
                                                         {0xF5, "dotlessi"},
                                                         {0xF8, "lslash"},
                                                         {0xF9, "oslash"},
                                                         {0xFA, "oe"},
                                                         {0xFB, "germandbls"}};
    // Names keep this table in line with the lookup: "fraction" at 0xA4 becomes U+2044 through
    // other_names, and "macron" at 0xC5 becomes U+00AF through the WinAnsi list. Codes without an
    // entry, such as 0xB0, stay 0, as would one whose name the lookup did not know.
    for (const auto& [code, name] : high) t[code] = glyph_character(name).value_or(0);
    return t;
  }();
  return table;
}

std::optional<char32_t> glyph_character(std::string_view name) {
  static const auto names = build_names();
  // A dot in first place does not start a suffix: "a.sc" is looked up as "a", while ".notdef"
  // stays whole and finds nothing.
  if (const auto dot = name.find('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  // Listed names come before the hex forms, because many of them, such as "ugrave", also begin
  // with "u".
  if (const auto found = names.find(name); found != names.end()) return found->second;
  // Exactly four digits here: "uni20AC" gives U+20AC, while a longer name for several characters,
  // such as "uni00410042", gives none.
  if (name.size() == 7 && name.starts_with("uni")) return hex_character(name.substr(3));
  // Four to six digits after the "u": "u1F600" gives U+1F600.
  if (name.size() >= 5 && name.size() <= 7 && name.starts_with('u')) return hex_character(name.substr(1));
  return std::nullopt;
}

std::optional<unsigned char> win_ansi_code(char32_t c) {
  // In these two ranges the code equals the character, so no search is needed: U+00E9 is code
  // 0xE9.
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  const ByteTable& win = win_ansi_encoding();
  for (int code = 0x80; code < 0xA0; ++code) {
    // Unused codes hold 0, so U+0000 must not match one of them. U+20AC is found at 0x80, and
    // U+0081 gives none.
    if (win[code] == c && c != 0) return static_cast<unsigned char>(code);
  }
  return std::nullopt;
}

}  // namespace lv_pdf::text
