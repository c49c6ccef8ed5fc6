#pragma once
// Pixel sizes of listed files without decoding them: raster headers (turned upright by their EXIF
// orientation), the root element of SVG drawings, the stack description of OpenRaster documents.
// Nothing here reports an error: a file whose size cannot be read simply has none.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "lv_folder/folder_entry.hpp"

namespace lv_folder::dimensions {

// Chosen by extension (ASCII case ignored): "ora" by its stack, "svg" and "svgz" by their root
// element, anything else by the raster header the content (then the extension) points to.
std::optional<PixelSize> read_dimensions(const std::filesystem::path& path);

// A CSS length in pixels: a decimal number and an optional unit px, pt, pc, in, cm or mm (ASCII case
// ignored, white space around ignored). None for percentages, em, ex, other units and non-numbers.
std::optional<double> css_px(std::string_view text);

// Sets the pixel size of every entry whose size can be read, reading the files in parallel; leaves the
// others as they were.
void fill(std::vector<FolderEntry>& entries);

}  // namespace lv_folder::dimensions
