#pragma once
// The one number rule of the environment and of lv: paths.

#include <cstdint>
#include <optional>
#include <string_view>

namespace lv_app_lib {

// An unsigned 64-bit decimal number: ASCII digits, one leading "+" allowed, leading zeros too. Empty
// text, a lone "+", a "-", any other character and values past 64 bits give none.
std::optional<std::uint64_t> unsigned_decimal(std::string_view text);

}  // namespace lv_app_lib
