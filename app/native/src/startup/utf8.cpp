#include "startup/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lv_app_lib::utf8 {
namespace {

struct CodePoint {
  char32_t value;
  std::size_t begin;
  std::size_t end;
};

// Strict decoding: no overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<std::vector<CodePoint>> decode(std::string_view text) {
  std::vector<CodePoint> points;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
      length = 1;
      value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
      return std::nullopt;
    }
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      value = (value << 6) | (next & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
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
  if (first == last) return std::string_view();
  return text.substr((*points)[first].begin, (*points)[last - 1].end - (*points)[first].begin);
}

}  // namespace lv_app_lib::utf8
