/*
 * Names the temporary file of a destination and trims pictures to even sizes.
 */
#include "lv_media/video_contract.hpp"

#include <cstring>

#include "extension.hpp"
#include "lv_base/utf8.hpp"

namespace lv_media {
namespace {

std::string utf8_or(const std::filesystem::path& part, std::string_view fallback) {
  const std::string text = part.string();
  return text.empty() || !lv_base::utf8::is_valid(text) ? std::string(fallback) : text;
}

}  // namespace

// The name depends on the destination alone, so a later run finds the same file again. For
// clip.mov it begins with .clip.mov.lv-tmp.
std::filesystem::path tmp_path(const std::filesystem::path& destination) {
  const std::string name = utf8_or(destination.filename(), "video");
  return destination.parent_path() / ("." + name + ".lv-tmp." + extension_of(destination).value_or("mp4"));
}

// Drops the last column or row where that side is odd: 5 x 4 becomes 4 x 4, copying 16 of each
// 20-byte row. A side of 1 would shrink to 0, so such a frame is returned unchanged.
Raster trim_even(Raster frame) {
  if (frame.width <= 1 || frame.height <= 1 || (frame.width % 2 == 0 && frame.height % 2 == 0)) return frame;
  Raster even{frame.width & ~1u, frame.height & ~1u, {}};
  even.rgba.resize(std::size_t(even.width) * even.height * 4);
  const std::size_t row = std::size_t(even.width) * 4;
  for (std::uint32_t y = 0; y < even.height; ++y)
    std::memcpy(even.rgba.data() + y * row, frame.rgba.data() + std::size_t(y) * frame.width * 4, row);
  return even;
}

}  // namespace lv_media
