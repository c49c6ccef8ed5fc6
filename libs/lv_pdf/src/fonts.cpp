/*
 * Reads font dictionaries into tables that turn shown codes into characters and characters back
 * into codes. font_table visits each font of the page and stores what font_info and font_encoding
 * make of it. font_info calls font_encoding as well, to invert the one-byte codes of a simple
 * font. decode later applies one FontEncoding to the bytes of a shown string. FontInfo::seen is
 * still empty when font_table returns.
 */
#include "fonts.hpp"

#include <cmath>
#include <limits>

#include "lv_base/utf8.hpp"
#include "page_objects.hpp"

namespace lv_pdf::text {
namespace {

// Reals are cut towards zero, and anything that is not a number gives 0. The 9.2e18 bounds lie
// just inside the 64-bit range, so the final cast cannot overflow.
std::int64_t whole_number(QPDFObjectHandle value) {
  if (value.isInteger()) return value.getIntValue();
  if (!value.isReal()) return 0;
  const double real = num(value).value_or(0);
  if (std::isnan(real)) return 0;
  if (real >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (real <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(real);
}

// A missing or malformed descriptor gives null here, so its flags read as 0 instead of stopping
// the font.
QPDFObjectHandle resolved_key(QPDFObjectHandle dict, const char* key) {
  return dict.isDictionary() ? dict.getKey(key) : QPDFObjectHandle::newNull();
}

ByteTable base_encoding(QPDFObjectHandle name) {
  if (name.isName()) {
    const std::string n = name.getName();
    if (n == "/WinAnsiEncoding") return win_ansi_encoding();
    if (n == "/MacRomanEncoding") return mac_roman_encoding();
  }
  return standard_encoding();
}

// In /Differences a number sets the code and each name after it takes the next one: [65 /A /B]
// fills 65 and 66.
ByteTable simple_encoding(QPDFObjectHandle font) {
  QPDFObjectHandle encoding = font.getKey("/Encoding");
  if (!encoding.isDictionary()) return base_encoding(encoding);
  ByteTable table = base_encoding(encoding.getKey("/BaseEncoding"));
  QPDFObjectHandle differences = encoding.getKey("/Differences");
  if (!differences.isArray()) return table;
  std::int64_t code = -1;
  for (QPDFObjectHandle item : differences.aitems()) {
    if (item.isInteger()) {
      code = item.getIntValue();
    } else if (item.isName() && code >= 0 && code < 256) {
      // An unknown glyph name stores 0, which FontEncoding::text takes as unmapped, so the base
      // encoding's character does not show through.
      table[code] = glyph_character(item.getName().substr(1)).value_or(0);
      ++code;
    } else {
      code = -1;  // a code after garbage would land on the wrong glyphs
    }
  }
  return table;
}

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// "ABCDEF+Name" passes; the minimum of 8 asks for at least one character after the plus sign.
bool subset_name(std::string_view name) {
  if (name.size() < 8 || name[6] != '+') return false;
  for (std::size_t i = 0; i < 6; ++i) {
    if (name[i] < 'A' || name[i] > 'Z') return false;
  }
  return true;
}

}  // namespace

// Bytes are joined high byte first, so 01 41 becomes 0x0141. The table lookup stays in range
// because it is tried for one-byte codes alone.
std::optional<std::u32string> FontEncoding::text(std::string_view code) const {
  std::uint32_t value = 0;
  for (const char b : code) value = (value << 8) | static_cast<unsigned char>(b);
  if (to_unicode) {
    if (auto mapped = to_unicode->text(value)) return mapped;
  }
  if (bytes && code.size() == 1 && (*bytes)[value] != 0) return std::u32string(1, (*bytes)[value]);
  return std::nullopt;
}

std::optional<FontEncoding> font_encoding(QPDFObjectHandle font) {
  if (!font.isDictionary()) return std::nullopt;
  FontEncoding encoding;
  QPDFObjectHandle cmap = font.getKey("/ToUnicode");
  if (cmap.isStream()) {
    try {
      const auto data = cmap.getStreamData(qpdf_dl_generalized);
      encoding.to_unicode = ToUnicode::parse(
          std::string_view(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
    } catch (const std::exception&) {
      // An undecodable map reads as none: a simple font still has its encoding.
    }
  }
  // A Type0 font has no one-byte table to fall back on, so without a map its codes stay
  // unreadable.
  if (font.getKey("/Subtype").isNameAndEquals("/Type0")) {
    if (!encoding.to_unicode) return std::nullopt;
  } else {
    encoding.bytes = simple_encoding(font);
  }
  return encoding;
}

FontInfo font_info(QPDFObjectHandle font) {
  FontInfo info;
  if (!font.isDictionary()) return info;
  QPDFObjectHandle base = font.getKey("/BaseFont");
  if (base.isName()) info.base_font = lv_base::utf8::lossy(std::string_view(base.getName()).substr(1));
  info.subset = subset_name(info.base_font);
  info.two_byte = font.getKey("/Subtype").isNameAndEquals("/Type0");
  if (info.two_byte) {
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    if (descendants.isArray() && descendants.getArrayNItems() > 0 &&
        descendants.getArrayItem(0).isDictionary()) {
      // A Type0 font keeps its descriptor and widths in its descendant, not in its own dictionary.
      // 1000 is the format's default for /DW.
      QPDFObjectHandle descendant = descendants.getArrayItem(0);
      info.flags = whole_number(resolved_key(descendant.getKey("/FontDescriptor"), "/Flags"));
      info.default_width = num(descendant.getKey("/DW")).value_or(1000);
    }
  } else {
    QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
    info.flags = whole_number(resolved_key(descriptor, "/Flags"));
    info.default_width = num(resolved_key(descriptor, "/MissingWidth")).value_or(0);
    info.first_char = whole_number(font.getKey("/FirstChar"));
    QPDFObjectHandle widths = font.getKey("/Widths");
    if (widths.isArray()) {
      for (QPDFObjectHandle w : widths.aitems()) info.widths.push_back(num(w).value_or(0));
    }
    if (const auto encoding = font_encoding(font)) {
      for (int b = 0; b < 256; ++b) {
        const std::string code(1, static_cast<char>(b));
        const auto text = encoding->text(code);
        // emplace keeps the lowest code when several read as the same character. Codes that stand
        // for several characters, such as a ligature mapped to "fi", are left out because the map
        // is keyed by one character.
        if (text && text->size() == 1) info.encoded.emplace(text->front(), code);
      }
    }
  }
  // A Type0 font keeps the width its descendant gives, 0 without one: it has no widths to fall back from.
  if (!info.two_byte && info.widths.empty() && info.default_width == 0) {
    // With neither /Widths nor /MissingWidth, a zero width would stack all glyphs on one spot, so
    // 600 (Courier's advance) or 500 thousandths of the font size stands in.
    const std::string name = lower_ascii(info.base_font);
    info.default_width =
        name.find("courier") != std::string::npos || name.find("mono") != std::string::npos ? 600 : 500;
  }
  return info;
}

FontTable font_table(QPDFObjectHandle page) {
  FontTable table;
  auto resources = inherited(page, "/Resources");
  if (!resources || !resources->isDictionary()) return table;
  QPDFObjectHandle fonts = resources->getKey("/Font");
  if (!fonts.isDictionary()) return table;
  for (auto [name, font] : fonts.ditems()) {
    if (!font.isDictionary()) continue;
    table.info.emplace(name, font_info(font));
    // A font whose codes cannot be read has an entry in info but none in encodings, so look the
    // two up separately.
    if (auto encoding = font_encoding(font)) table.encodings.emplace(name, std::move(*encoding));
  }
  return table;
}

// Unmapped codes are dropped, so there can be fewer glyphs than codes. A code reading "ffi" yields
// just its first character, "f", while bytes and value still hold the whole code. An odd-length
// two-byte string ends in a one-byte code.
std::vector<GlyphCode> decode(std::string_view shown, bool two_byte, const FontEncoding* encoding) {
  std::vector<GlyphCode> glyphs;
  if (!encoding) return glyphs;
  const std::size_t step = two_byte ? 2 : 1;
  for (std::size_t i = 0; i < shown.size(); i += step) {
    const std::string_view code = shown.substr(i, step);
    const auto text = encoding->text(code);
    if (!text || text->empty()) continue;
    std::uint32_t value = 0;
    for (const char b : code) value = (value << 8) | static_cast<unsigned char>(b);
    glyphs.push_back({text->front(), std::string(code), value});
  }
  return glyphs;
}

}  // namespace lv_pdf::text
