#pragma once
// The PNG writer over libpng for the pictures the banded encoder does not take (indexed ones): the
// caller gives the header, the compression level and the rows already in the file's sample layout, and
// gets the bytes in memory. libpng chooses each row's filter.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace lv_engine::encode {

struct PngLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 8;
  int color_type = 6;  // PNG_COLOR_TYPE_RGB_ALPHA
  int compression_level = 6;
  std::span<const std::uint8_t> palette_rgb{};   // 3 bytes per entry, indexed pictures only
  std::span<const std::uint8_t> transparency{};  // tRNS alpha values, left out when empty
};

// `rows` holds `layout.height` rows of `stride` bytes, top row first. Fails with libpng's message.
std::expected<std::vector<std::uint8_t>, std::string> write_png(const PngLayout& layout,
                                                                std::span<const std::uint8_t> rows,
                                                                std::size_t stride);

}  // namespace lv_engine::encode
