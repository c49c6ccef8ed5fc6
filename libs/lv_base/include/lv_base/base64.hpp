#pragma once
// Standard base64 (alphabet A-Z, a-z, 0-9, "+", "/", with "=" padding), as data: URLs carry bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lv_base {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// Only the canonical form decodes: a length that is a multiple of 4, "=" only as the last one or two
// characters, and unused bits of the last group 0. Anything else, white space included, gives none.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace lv_base
