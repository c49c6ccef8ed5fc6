#pragma once
// The size an SVG drawing declares on its root element, in whole CSS pixels.

#include <filesystem>
#include <optional>
#include <string_view>

#include "lv_folder/folder_entry.hpp"

namespace lv_folder::dimensions {

// From the first MiB of the file, or of what a gzip-compressed file (`compressed`) inflates to from
// its first 4 MiB; a stream that breaks off after giving some text is read as far as it went.
std::optional<PixelSize> svg_root_size(const std::filesystem::path& path, bool compressed);

// From the root element of `text` (UTF-8): width and height as CSS lengths, a missing one taken from
// the viewBox's proportions, both missing the viewBox's own size.
std::optional<PixelSize> svg_text_size(std::string_view text);

}  // namespace lv_folder::dimensions
