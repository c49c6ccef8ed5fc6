#pragma once
// A font's /ToUnicode map: which text each character code stands for. Built from the bfchar and bfrange
// sections (both range forms). Codes are looked up by value, so the codespace ranges, which only say how
// long a code is written, are not needed: the font's kind decides how a shown string splits into codes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lv_pdf::text {

class ToUnicode {
 public:
  // Reads what it can: a broken entry is skipped, never the whole map. Linear in `cmap` but for sorting.
  static ToUnicode parse(std::string_view cmap);

  // The text of the code whose bytes, read big-endian, give `code`; none when the map has no entry.
  std::optional<std::u32string> text(std::uint32_t code) const;

  bool empty() const { return ranges_.empty(); }

 private:
  struct Range {
    std::uint32_t low = 0, high = 0;
    std::u32string start;           // the text of `low`; the following codes count its last character up
    std::size_t listed = SIZE_MAX;  // or an index into lists_ when every code has its own text
  };
  std::vector<Range> ranges_;  // sorted by `low`, in writing order among equals
  std::vector<std::vector<std::u32string>> lists_;
};

// UTF-16BE as a CMap writes it, surrogate pairs joined; a lone or reversed surrogate reads as U+FFFD.
std::u32string utf16_text(std::string_view bytes);

}  // namespace lv_pdf::text
