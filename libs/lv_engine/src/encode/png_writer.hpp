#pragma once
// One PNG writer over libpng for every PNG the engine produces: the caller gives the header, the
// compression level, the row filters and the rows already in the file's sample layout, and gets the
// bytes in memory or written to an open stream.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace lv_engine::encode {

enum class PngFilters {
  adaptive,  // libpng picks a filter per row: smaller files
  sub,       // Sub on every row: faster, for files written often and read rarely
};

struct PngLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 8;
  int color_type = 6;  // PNG_COLOR_TYPE_RGB_ALPHA
  int compression_level = 6;
  PngFilters filters = PngFilters::adaptive;
  std::span<const std::uint8_t> palette_rgb{};   // 3 bytes per entry, indexed pictures only
  std::span<const std::uint8_t> transparency{};  // tRNS alpha values, left out when empty
};

// `rows` holds `layout.height` rows of `stride` bytes, top row first. Fails with libpng's message.
std::expected<std::vector<std::uint8_t>, std::string> write_png(const PngLayout& layout,
                                                                std::span<const std::uint8_t> rows,
                                                                std::size_t stride);
// The same, written to `out` as it is encoded; the caller flushes and closes the stream.
std::expected<void, std::string> write_png(std::FILE* out, const PngLayout& layout,
                                           std::span<const std::uint8_t> rows, std::size_t stride);

}  // namespace lv_engine::encode
