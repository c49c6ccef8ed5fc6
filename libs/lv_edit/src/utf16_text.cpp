/*
 * Converts line text between UTF-8 and UTF-16 and finds its white-space words. Both conversions go
 * through one code point at a time, and input that is not valid comes out as the replacement
 * character rather than as an error. split_words and is_blank share one white-space test, so a
 * text is blank exactly when it has no words.
 */
#include "utf16_text.hpp"

#include <algorithm>

#include "lv_base/utf8.hpp"

namespace lv_edit::vision {
namespace {

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Writes one to four bytes by the size of c: U+00E9 becomes C3 A9. It does not check for
// surrogates, so to_utf8 replaces lone ones before calling it.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // The 20 bits left after the subtraction are split in halves: U+1F600 leaves 0xF600, which
    // gives D83D and DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (c >> 10));
    out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
  }
}

// A surrogate, read alone, is never white space.
bool is_white_space(char16_t unit) { return lv_base::utf8::is_white_space(unit); }

}  // namespace

std::vector<CodeUnitRange> split_words(std::u16string_view text) {
  std::vector<CodeUnitRange> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_white_space(text[i])) {
      ++i;
      continue;
    }
    // text[i] is not white space here, so the run holds at least one unit and the outer loop moves
    // on.
    const std::size_t first = i;
    while (i < text.size() && !is_white_space(text[i])) ++i;
    words.push_back({first, i - first});
  }
  return words;
}

bool is_blank(std::u16string_view text) { return std::all_of(text.begin(), text.end(), is_white_space); }

std::string to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // The bound is tested before text[i + 1] is read, so a high surrogate at the end of the text
    // counts as unpaired.
    if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      append_utf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00));
      // The pair's second unit is used up; without this step it would be read again as a lone
      // surrogate.
      ++i;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      append_utf8(out, lv_base::utf8::kReplacement);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, length] = lv_base::utf8::next(text, i);
    append_utf16(out, c);
    // The decoder's length is the loop's sole step, as one character may span several bytes.
    i += length;
  }
  return out;
}

}  // namespace lv_edit::vision
