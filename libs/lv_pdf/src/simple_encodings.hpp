#pragma once
// The one-byte encodings a simple font can name, and the glyph names its /Differences use. Each table
// gives the character of every code, U+0000 where the code shows nothing.

#include <array>
#include <optional>
#include <string_view>

namespace lv_pdf::text {

using ByteTable = std::array<char32_t, 256>;

const ByteTable& standard_encoding();
const ByteTable& win_ansi_encoding();
const ByteTable& mac_roman_encoding();

// The character a glyph name stands for: a name of the Latin set the encodings above use, a ligature,
// or a "uniXXXX" / "uXXXX[XX]" name; a suffix after "." is ignored. None for names we do not know.
std::optional<char32_t> glyph_character(std::string_view name);

// The WinAnsiEncoding code of a character, none when the encoding has none (a tab is not mapped here).
std::optional<unsigned char> win_ansi_code(char32_t c);

}  // namespace lv_pdf::text
