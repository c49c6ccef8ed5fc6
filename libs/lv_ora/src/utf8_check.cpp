/*
 * Walks a byte string one UTF-8 sequence at a time and words the first fault it meets, or returns
 * nothing once the end is reached. The lead byte alone fixes the sequence's length and the range
 * of its second byte; later bytes need only be continuations.
 */
#include "utf8_check.hpp"

#include <fmt/format.h>

namespace lv_ora::detail {
namespace {

bool continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The allowed range of the second byte, which rules out overlong forms, surrogates and code points
// above U+10FFFF; zero length when `lead` starts no sequence.
struct Lead {
  std::size_t length;
  std::uint8_t second_min;
  std::uint8_t second_max;
};

Lead lead_of(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  // Tested before the wider E1 to EF range, which would otherwise take ED with any continuation
  // byte.
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::optional<std::string> utf8_fault(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    const Lead lead = lead_of(bytes[i]);
    if (lead.length == 0) return fmt::format("invalid utf-8 sequence of 1 bytes from index {}", i);
    for (std::size_t k = 1; k < lead.length; ++k) {
      // Bytes are judged in order, so E2 82 at the end of the text is incomplete, while E2 41 is
      // an invalid sequence of 1 bytes.
      if (i + k >= bytes.size()) return fmt::format("incomplete utf-8 byte sequence from index {}", i);
      const std::uint8_t byte = bytes[i + k];
      const bool fits = k == 1 ? byte >= lead.second_min && byte <= lead.second_max : continuation(byte);
      if (!fits) return fmt::format("invalid utf-8 sequence of {} bytes from index {}", k, i);
    }
    i += lead.length;
  }
  return std::nullopt;
}

}  // namespace lv_ora::detail
