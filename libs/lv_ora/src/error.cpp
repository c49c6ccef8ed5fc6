#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "lv_base/overloaded.hpp"
#include "lv_ora/document.hpp"

namespace lv_ora {
namespace {

// The code point starting at text[i] and its length in bytes; a malformed sequence reads as one
// U+FFFD byte so that every byte of a hostile value still shows up.
std::pair<char32_t, std::size_t> next_code_point(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return {U'\uFFFD', 1};
  }
  if (i + length > text.size()) return {U'\uFFFD', 1};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {U'\uFFFD', 1};
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {U'\uFFFD', 1};
  return {cp, length};
}

// Characters that would be invisible or move text around when shown: controls, format characters,
// line and paragraph separators, non-characters.
bool is_unprintable(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
         (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp & 0xFFFE) == 0xFFFE;
}

// The value in double quotes with backslash escapes, so that an attacker's path cannot disguise
// itself in a message.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, length] = next_code_point(text, i);
    switch (cp) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (is_unprintable(cp)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
        } else if (cp == U'\uFFFD' && length == 1) {
          out += "\uFFFD";
        } else {
          out.append(text.substr(i, length));
        }
    }
    i += length;
  }
  out += '"';
  return out;
}

}  // namespace

std::string OraError::text() const {
  return std::visit(lv_base::Overloaded{
                        [](const Io& e) { return fmt::format("I/O error: {}", e.error.message); },
                        [](const Zip& e) { return fmt::format("ZIP error: {}", e.what); },
                        [](const Png& e) { return fmt::format("PNG error: {}", e.what); },
                        [](const Xml& e) { return fmt::format("invalid stack.xml: {}", e.what); },
                        [](const Invalid& e) { return fmt::format("invalid OpenRaster file: {}", e.what); },
                        [](const UnsafePath& e) {
                          return fmt::format("unsafe entry path in stack.xml: {}", quoted(e.src));
                        },
                        [](const Limit& e) { return fmt::format("limit exceeded: {}", e.what); },
                    },
                    value_);
}

}  // namespace lv_ora
