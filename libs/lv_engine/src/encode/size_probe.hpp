#pragma once
// A picture file's size read from its header only, to decide things before any pixel is decoded.

#include <filesystem>
#include <optional>

#include "decode_reduced.hpp"

namespace lv_engine::encode {

// Layered documents through their installed size reader; raster files by their extension's codec.
// None when the size cannot be read that way (unknown extension, SVG, video, damaged header).
std::optional<Size> probe_size(const std::filesystem::path& path);

}  // namespace lv_engine::encode
