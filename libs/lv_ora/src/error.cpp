#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "lv_base/overloaded.hpp"
#include "lv_ora/document.hpp"
#include "lv_base/utf8.hpp"

namespace lv_ora {
namespace {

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
    const auto [cp, length] = lv_base::utf8::next(text, i);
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
        } else if (cp == lv_base::utf8::kReplacement && length == 1) {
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
