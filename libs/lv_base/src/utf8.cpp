/*
 * Decodes UTF-8 one character at a time and builds the other text functions on that one decoder:
 * checking, repairing, trimming and escaping. Each walks the text by adding the returned length to
 * its index. Malformed input never stops a walk, since it is reported as a replacement character
 * of length 1 and the walk goes on at the next byte.
 */
#include "lv_base/utf8.hpp"

#include <fmt/format.h>

#include <cstdint>

namespace lv_base::utf8 {

// Needs i < text.size(). The lead byte gives the length and its own low bits, and each following
// byte adds six more: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC with length 3.
std::pair<char32_t, std::size_t> next(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  // The smallest code point that needs this length. C0 80 decodes to 0, which is below 0x80, so it
  // is refused as overlong.
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return {kReplacement, 1};
  }
  if (i + length > text.size()) return {kReplacement, 1};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {kReplacement, 1};
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms and surrogates would let one character hide behind another.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kReplacement, 1};
  return {cp, length};
}

std::string lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, length] = next(text, i);
    // A genuine U+FFFD in the text takes three bytes, so length 1 tells a malformed byte from it.
    if (cp == kReplacement && length == 1) {
      out += "\uFFFD";
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

bool is_valid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, length] = next(text, i);
    if (cp == kReplacement && length == 1) return false;
    i += length;
  }
  return true;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The result is a view into the same bytes and must not outlive them. Text that is all white space
// gives an empty view.
std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto [cp, length] = next(text, begin);
    if (!is_white_space(cp)) break;
    begin += length;
  }
  // Read forwards: a continuation byte alone cannot tell where its character begins.
  std::size_t end = begin;
  // end moves only past characters that are not white space, so inner spaces stay: in " a b " it
  // goes from 1 to 2 to 4, which leaves "a b".
  for (std::size_t i = begin; i < text.size();) {
    const auto [cp, length] = next(text, i);
    i += length;
    if (!is_white_space(cp)) end = i;
  }
  return text.substr(begin, end - begin);
}

namespace {

// Characters that would be invisible or move text around when shown: controls, format characters,
// line and paragraph separators, non-characters.
bool is_unprintable(char32_t cp) {
  // The last test catches the final two code points of every plane: 0x1FFFF & 0xFFFE is 0xFFFE.
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
         (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp & 0xFFFE) == 0xFFFE;
}

}  // namespace

std::string escaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, length] = next(text, i);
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
        } else if (cp == kReplacement && length == 1) {
          out += "\uFFFD";
        } else {
          out.append(text.substr(i, length));
        }
    }
    i += length;
  }
  return out;
}

std::string quoted(std::string_view text) { return '"' + escaped(text) + '"'; }

}  // namespace lv_base::utf8
