#pragma once
// Small readings of text shared by the listing and the size readers.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lv_folder {

// The part of the file name after its last ".", ASCII letters lowered; none when the name has no
// such part (".png" has none) or it is not UTF-8. Only ASCII is folded, so the user's locale never
// changes which files count.
std::optional<std::string> lower_extension(const std::filesystem::path& path);

// `text` with ASCII letters lowered.
std::string lower_ascii(std::string text);

// A decimal number that is the whole of `text` ("+1.5", "-2e3", ".5"); none for anything else,
// infinities and NaN included.
std::optional<double> decimal(std::string_view text);

}  // namespace lv_folder
