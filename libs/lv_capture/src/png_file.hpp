#pragma once
// Reads the helper's PNG file into RGBA.

#include <expected>
#include <filesystem>
#include <string>

#include "lv_capture/clipboard.hpp"

namespace lv_capture {

// The decoder's text on failure; a picture beyond any screen's size is refused before its pixels are
// allocated.
std::expected<Picture, std::string> read_png(const std::filesystem::path& file);

}  // namespace lv_capture
