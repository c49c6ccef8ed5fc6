#pragma once
// The BLAKE3 hash (unkeyed, 32-byte output). Debian 12 packages no C library for it, and names in the
// thumbnail cache need only short inputs, so this is the plain one-chunk-at-a-time form of the
// algorithm, without SIMD.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lv_base {

using Blake3Digest = std::array<std::uint8_t, 32>;

Blake3Digest blake3(std::span<const std::uint8_t> bytes);

// The digest of `text`'s bytes as 64 lower-case hexadecimal digits.
std::string blake3_hex(std::string_view text);

}  // namespace lv_base
