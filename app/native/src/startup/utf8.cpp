/*
 * Decodes the whole text strictly into code points with their byte ranges before answering, so one
 * malformed sequence anywhere refuses it, even far from the ends that trimming looks at.
 */
#include "startup/utf8.hpp"

#include <cstddef>
#include <vector>

#include "lv_base/utf8.hpp"

namespace lv_app_lib::utf8 {
namespace {

struct CodePoint {
  char32_t value;
  std::size_t begin;
  std::size_t end;
};

// Strict decoding: a malformed sequence makes the whole text invalid.
std::optional<std::vector<CodePoint>> decode(std::string_view text) {
  std::vector<CodePoint> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto [value, length] = lv_base::utf8::next(text, i);
    // U+FFFD may stand in the text itself, where it takes three bytes; only a replacement of
    // length 1 counts as malformed.
    if (value == lv_base::utf8::kReplacement && length == 1) return std::nullopt;
    points.push_back({value, i, i + length});
    i += length;
  }
  return points;
}

// The characters with the Unicode White_Space property.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

bool is_valid(std::string_view text) { return decode(text).has_value(); }

std::optional<std::string_view> trim(std::string_view text) {
  auto points = decode(text);
  if (!points) return std::nullopt;
  std::size_t first = 0;
  std::size_t last = points->size();
  while (first < last && is_space((*points)[first].value)) ++first;
  while (last > first && is_space((*points)[last - 1].value)) --last;
  // Empty or all-blank text is valid and trims to nothing; going on would index past the list.
  if (first == last) return std::string_view();
  // Points into the caller's bytes: " é " keeps offsets 1 to 3.
  return text.substr((*points)[first].begin, (*points)[last - 1].end - (*points)[first].begin);
}

}  // namespace lv_app_lib::utf8
