#pragma once
// What a page's fonts tell about its text: how their codes read as characters, how wide their glyphs
// are, and which characters each font can write again. Nothing here fails: what cannot be read falls
// back to what lets the text be found, or to no text at all.

#include <cstdint>
#include <map>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <string_view>
#include <vector>

#include "simple_encodings.hpp"
#include "to_unicode.hpp"

namespace lv_pdf::text {

// How a font's codes read as text: the /ToUnicode map first, then, for a simple font, its one-byte
// encoding with /Differences applied.
struct FontEncoding {
  std::optional<ToUnicode> to_unicode;
  std::optional<ByteTable> bytes;

  // The text of one code (one or two bytes); none when nothing maps it.
  std::optional<std::u32string> text(std::string_view code) const;
};

// None when the font gives no way to read its codes (a Type0 font without /ToUnicode).
std::optional<FontEncoding> font_encoding(QPDFObjectHandle font);

struct FontInfo {
  std::string base_font;
  std::vector<double> widths;
  std::map<char32_t, std::string> encoded;  // one-byte codes of a simple font's encoding
  std::map<char32_t, std::string> seen;     // characters the page shows in this font, first code each
  std::int64_t flags = 0;
  std::int64_t first_char = 0;
  double default_width = 0;
  bool two_byte = false;
  bool subset = false;
};

FontInfo font_info(QPDFObjectHandle font);

struct FontTable {
  std::map<std::string, FontInfo> info;
  std::map<std::string, FontEncoding> encodings;
};

// Every font of the page's (inherited) /Resources, by resource name ("/F1").
FontTable font_table(QPDFObjectHandle page);

// One decoded code of a shown string.
struct GlyphCode {
  char32_t character = 0;
  std::string bytes;
  std::uint32_t value = 0;
};

std::vector<GlyphCode> decode(std::string_view shown, bool two_byte, const FontEncoding* encoding);

}  // namespace lv_pdf::text
