/*
 * A byte scanner whose state outlives each call, so the text may be split anywhere, even inside a
 * string or after a backslash.
 */
#include "documents/json_values.hpp"

namespace lv_app_lib::documents {

// The text {"a":[1,20]} counts 5: object, key, array and two numbers, with 20 counted at its first
// digit only.
void JsonValueCounter::feed(std::span<const std::uint8_t> text) {
  for (const std::uint8_t c : text) {
    if (in_string_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        in_string_ = false;
      }
      continue;
    }
    switch (c) {
      case '"': in_string_ = true; [[fallthrough]];
      case '[':
      case '{':
        ++count_;
        in_scalar_ = false;
        break;
      case ']':
      case '}':
      case ',':
      case ':':
      case ' ':
      case '\t':
      case '\n':
      case '\r': in_scalar_ = false; break;
      default:
        if (!in_scalar_) ++count_;
        in_scalar_ = true;
    }
  }
}

}  // namespace lv_app_lib::documents
