#pragma once
// Reading text whose bytes come from outside (file names, layer names, paths inside archives): a
// malformed sequence reads as a single U+FFFD byte, so every byte is accounted for and the output
// stays valid UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace lv_base::utf8 {

inline constexpr char32_t kReplacement = U'\uFFFD';

// The code point starting at text[i] and how many bytes it takes; a malformed byte gives
// {kReplacement, 1} (a well-formed U+FFFD takes 3). Overlong forms, surrogates and code points above
// U+10FFFF are malformed.
std::pair<char32_t, std::size_t> next(std::string_view text, std::size_t i);

// `text` with each malformed byte replaced by U+FFFD.
std::string lossy(std::string_view text);

// Whether `text` holds no malformed byte.
bool is_valid(std::string_view text);

// Whether `c` has the Unicode White_Space property (tabs and line ends, the space, NEL, the no-break
// and typographic spaces, the line and paragraph separators).
bool is_white_space(char32_t c);

// `text` without its leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view text);
// `text` with backslash escapes (\", \\, \t, \r, \n, \0, \u{..} for characters that would be invisible
// or move text around), so that text from outside can neither disguise itself nor start a line of its own.
std::string escaped(std::string_view text);

// `escaped(text)` in double quotes: a name from outside shown in a message.
std::string quoted(std::string_view text);

}  // namespace lv_base::utf8
