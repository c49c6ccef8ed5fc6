#pragma once
// Line text as UTF-16 code units, the unit in which word positions are counted, and its white-space
// words.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lv_edit::vision {

struct CodeUnitRange {
  std::size_t first = 0;
  std::size_t count = 0;
  friend bool operator==(const CodeUnitRange&, const CodeUnitRange&) = default;
};

// The maximal runs of code units that are not white space, left to right.
std::vector<CodeUnitRange> split_words(std::u16string_view text);

// Whether every code unit is white space (an empty text is).
bool is_blank(std::u16string_view text);

// An unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::u16string_view text);

// A malformed byte sequence becomes U+FFFD.
std::u16string to_utf16(std::string_view text);

}  // namespace lv_edit::vision
