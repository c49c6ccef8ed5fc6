#pragma once
// Emoji pictures: bitmaps the front end registers at run time (they replace the built-in drawing of
// their key in every later render), on top of the built-in drawings compiled into the program.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace lv_annotate::emoji {

inline constexpr std::size_t kMaxKeyBytes = 64;
inline constexpr std::uint32_t kMaxBitmapSide = 1024;
// Registering a new key when this many are held empties the registry first.
inline constexpr std::size_t kMaxNativeEntries = 512;

// Registers the square PNG `png` under `key` (1 to 64 bytes, compared byte for byte), replacing an
// earlier bitmap of that key. On failure nothing changes and the error is one of "invalid emoji id",
// "emoji bitmap: {decoder message}", "emoji bitmap must be square, at most 1024 px".
std::expected<void, std::string> set_native_emoji(std::string_view key, std::span<const std::uint8_t> png);

}  // namespace lv_annotate::emoji
