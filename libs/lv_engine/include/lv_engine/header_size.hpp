#pragma once
// The size of a raster picture file as it will be shown, read from its header alone: for listings that
// need the sizes of many files and cannot afford to decode any of them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace lv_engine {

// (width, height) of the PNG, JPEG, GIF, WebP, TIFF or BMP picture at `path`, recognised as decoding
// recognises it (by content, then by extension), with the sides exchanged for the EXIF orientations
// that turn it a quarter (5 to 8). None when the path is not a regular file, not such a picture, or its
// header is damaged, gives a side of 0 or, other than a JPEG's, reaches beyond the first MiB. No pixel
// is decoded.
std::optional<std::pair<std::uint32_t, std::uint32_t>> upright_header_size(const std::filesystem::path& path);

}  // namespace lv_engine
