#include "svg/embedded_images.hpp"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace lv_engine::svg {
namespace {

// How much of a data: URL is read to find its payload's first bytes.
constexpr std::size_t kMaxHeader = 256, kPayloadLookahead = 64;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The character reference at `at` ("&#100;", "&#x64;", "&amp;" and the other predefined ones) as the
// character it stands for, or 0 when there is none; `length` gets its length in the text.
char reference_at(std::string_view text, std::size_t at, std::size_t& length) {
  const std::size_t semicolon = text.find(';', at);
  if (semicolon == std::string_view::npos || semicolon - at > 12) return 0;
  const std::string_view name = text.substr(at + 1, semicolon - at - 1);
  length = semicolon - at + 1;
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits(name.substr(hex ? 2 : 1));
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    if (digits.empty() || *end != '\0') return 0;
    return value > 0 && value < 128 ? char(value) : '?';  // nothing beyond ASCII matters here
  }
  constexpr std::pair<std::string_view, char> kPredefined[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [predefined, c] : kPredefined)
    if (name == predefined) return c;
  return 0;
}

// Up to `count` characters of an attribute value from `at`, character references resolved; stops at
// a quote, an angle bracket or a reference it cannot resolve. `end` gets the position after them.
std::string unescaped(std::string_view text, std::size_t at, std::size_t count, std::size_t& end) {
  std::string out;
  while (at < text.size() && out.size() < count) {
    char c = text[at];
    std::size_t length = 1;
    if (c == '"' || c == '\'' || c == '<' || c == '>') break;
    if (c == '&' && (c = reference_at(text, at, length)) == 0) break;
    out += c;
    at += length;
  }
  end = at;
  return out;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

bool is_gzip_start(std::uint8_t a, std::uint8_t b) { return a == 0x1f && b == 0x8b; }

// Whether the payload of a data: URL with `header` (between "data:" and the comma) begins with the
// gzip signature.
bool payload_is_gzip(std::string_view header, std::string_view payload) {
  std::string compact;
  for (char c : header)
    if (!std::isspace(static_cast<unsigned char>(c))) compact += ascii_lower(c);
  if (compact.ends_with(";base64")) {
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : payload) {
      const int v = base64_value(c);
      if (v < 0) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        break;
      }
      bits = bits << 6 | std::uint32_t(v);
      if (++count == 3) break;  // 18 bits hold the first two bytes
    }
    return count == 3 && is_gzip_start(std::uint8_t(bits >> 10), std::uint8_t(bits >> 2));
  }
  std::uint8_t first[2] = {0, 0};
  std::size_t got = 0;
  for (std::size_t i = 0; i < payload.size() && got < 2; ++i) {
    if (payload[i] == '%' && i + 2 < payload.size()) {
      first[got++] = std::uint8_t(std::strtoul(std::string(payload.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      first[got++] = std::uint8_t(payload[i]);
    }
  }
  return got == 2 && is_gzip_start(first[0], first[1]);
}

}  // namespace

void drop_compressed_embedded_images(std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (ascii_lower(text[at]) != 'd' && text[at] != '&') continue;
    std::size_t scheme_end = 0, url_end = 0;
    std::string scheme = unescaped(text, at, 5, scheme_end);
    for (char& c : scheme) c = ascii_lower(c);
    if (scheme != "data:") continue;
    const std::string url = unescaped(text, scheme_end, kMaxHeader + 1 + kPayloadLookahead, url_end);
    const std::size_t comma = url.find(',');
    if (comma == std::string::npos || comma > kMaxHeader) continue;
    if (!payload_is_gzip(std::string_view(url).substr(0, comma), std::string_view(url).substr(comma + 1)))
      continue;
    text.replace(at, scheme_end - at, "gzip:");
    at += 4;
  }
}

}  // namespace lv_engine::svg
