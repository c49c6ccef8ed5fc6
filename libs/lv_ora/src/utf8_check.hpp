#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lv_ora::detail {

// None for valid UTF-8; otherwise where the first fault lies: "invalid utf-8 sequence of {n} bytes
// from index {i}", or "incomplete utf-8 byte sequence from index {i}" when the text ends inside one.
std::optional<std::string> utf8_fault(std::span<const std::uint8_t> bytes);

}  // namespace lv_ora::detail
