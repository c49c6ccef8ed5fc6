/*
 * Loads XML text into a pugixml tree and reads names and values out of it. load_xml runs its
 * checks in turn: UTF-8, no NUL, pugixml's own parse, then no internal subset in a doctype. Since
 * the parse leaves references as written, an attribute taken straight from the tree is still raw
 * text, and attribute_value has to resolve it.
 */
#include "xml_text.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstring>

#include "utf8_check.hpp"

namespace lv_ora::detail {
namespace {

// Escapes are resolved by `attribute_value`, which refuses undefined entities instead of keeping
// them as text the way pugixml does.
constexpr unsigned kParseOptions = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_doctype;

// Cuts the code into six-bit groups, the lowest last, behind a lead byte that tells the length:
// U+20AC becomes E2 82 AC. Surrogates and codes above U+10FFFF are not checked here;
// character_reference has already refused them through xml_char.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool xml_char(char32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Takes what follows the "#": "65" and "x41" both give U+0041. Only a small "x" marks hexadecimal,
// so "X41" fails as a decimal number. A number too big for 32 bits is an error from from_chars, so
// it cannot wrap round to an allowed character, and "0" or "xD800" fails in xml_char.
std::optional<char32_t> character_reference(std::string_view body) {
  int base = 10;
  if (body.starts_with('x')) {
    base = 16;
    body.remove_prefix(1);
  }
  std::uint32_t code = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), code, base);
  if (body.empty() || ec != std::errc{} || end != body.data() + body.size() || !xml_char(code)) {
    return std::nullopt;
  }
  return static_cast<char32_t>(code);
}

std::optional<char> predefined_entity(std::string_view name) {
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "amp") return '&';
  if (name == "apos") return '\'';
  if (name == "quot") return '"';
  return std::nullopt;
}

}  // namespace

std::expected<void, OraError> load_xml(std::span<const std::uint8_t> text, pugi::xml_document& into) {
  if (auto fault = utf8_fault(text)) return std::unexpected(OraError::xml(*fault));
  // A NUL is valid UTF-8 and passes the check above, but pugixml works with strings that end at
  // one.
  if (const void* nul = std::memchr(text.data(), 0, text.size())) {
    const auto index = static_cast<const std::uint8_t*>(nul) - text.data();
    return std::unexpected(OraError::xml(fmt::format("invalid character U+0000 at index {}", index)));
  }
  const pugi::xml_parse_result result =
      into.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
  if (!result) {
    return std::unexpected(OraError::xml(fmt::format("{} at index {}", result.description(), result.offset)));
  }
  // The doctype node is in the tree only because kParseOptions asks for it; without that flag this
  // loop would find nothing to refuse. A declaration with just an external identifier has no "["
  // and passes.
  for (const pugi::xml_node& node : into.children()) {
    if (node.type() == pugi::node_doctype && std::strchr(node.value(), '[') != nullptr) {
      return std::unexpected(OraError::xml("document type declarations with entities are not supported"));
    }
  }
  return {};
}

std::string_view local_name(std::string_view tag) {
  const auto colon = tag.find(':');
  return colon == std::string_view::npos ? tag : tag.substr(colon + 1);
}

std::expected<std::string, OraError> attribute_value(const pugi::xml_attribute& attribute) {
  const std::string_view raw = attribute.value();
  std::string value;
  // A reference is always longer than the UTF-8 bytes it stands for, so the raw size is enough for
  // the result.
  value.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    const auto amp = raw.find('&', i);
    // With no "&" left, `amp - i` is still a huge count, which substr cuts down to the rest of the
    // text.
    value.append(raw.substr(i, amp - i));
    if (amp == std::string_view::npos) break;
    const auto semicolon = raw.find(';', amp);
    if (semicolon == std::string_view::npos) {
      return std::unexpected(
          OraError::xml(fmt::format("unterminated reference in attribute `{}`", attribute.name())));
    }
    // For "a &lt; b" the body is "lt". In "a & b; c" it is " b", which is refused below as an
    // undefined entity.
    const std::string_view body = raw.substr(amp + 1, semicolon - amp - 1);
    if (body.starts_with('#')) {
      const auto code = character_reference(body.substr(1));
      if (!code) {
        return std::unexpected(OraError::xml(fmt::format("invalid character reference `&{};`", body)));
      }
      append_utf8(value, *code);
    } else if (const auto ch = predefined_entity(body)) {
      value += *ch;
    } else {
      return std::unexpected(OraError::xml(fmt::format("undefined entity `&{};`", body)));
    }
    // Resumes after the semicolon in the raw text, so resolved output is never scanned again:
    // "&amp;lt;" gives "&lt;" and not "<".
    i = semicolon + 1;
  }
  return value;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  // The result is a view into the caller's text and must not outlive it. For " 640 " the first and
  // last positions are 1 and 3, giving a length of 3.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  text = trim(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trimming comes before the sign is dropped and from_chars skips no white space, so "+ 640" is
  // none; "++640" and "-1" are none too.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace lv_ora::detail
