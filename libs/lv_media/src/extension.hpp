#pragma once
// The extension of a file name as the media code reads it: the text after the last dot of the last
// component (a name whose only dot leads it has none), without the dot.

#include <filesystem>
#include <optional>
#include <string>

namespace lv_media {

// None when there is no extension or it is not valid UTF-8.
std::optional<std::string> extension_of(const std::filesystem::path& path);

// `extension_of` with ASCII letters in lower case; empty where there is none.
std::string lower_extension(const std::filesystem::path& path);

}  // namespace lv_media
