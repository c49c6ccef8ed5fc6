#include <algorithm>
#include <cmath>
#include <cstring>

#include "lv_media/video.hpp"

namespace lv_media {
namespace {

bool is_fraction(double value) { return std::isfinite(value) && value >= 0 && value <= 1; }

// Rounded half away from zero, held to the range of a 32-bit unsigned.
std::uint32_t nearest(double value) {
  return std::uint32_t(std::clamp(std::round(value), 0.0, 4'294'967'295.0));
}

}  // namespace

bool crop_rect_is_valid(const CropRect& rect) {
  return is_fraction(rect.x) && is_fraction(rect.y) && is_fraction(rect.width) && is_fraction(rect.height) &&
         rect.width > 0 && rect.height > 0 && rect.x + rect.width <= 1.0001 && rect.y + rect.height <= 1.0001;
}

std::expected<Raster, EngineError> crop_inner(const CropRect& rect, const Raster& frame) {
  if (frame.width < 2 || frame.height < 2)
    return std::unexpected(EngineError::unsupported("the video is too small to crop"));
  const std::uint32_t left = std::min(nearest(rect.x * frame.width), frame.width - 2);
  const std::uint32_t top = std::min(nearest(rect.y * frame.height), frame.height - 2);
  const std::uint32_t width = std::clamp(nearest(rect.width * frame.width), 2u, frame.width - left);
  const std::uint32_t height = std::clamp(nearest(rect.height * frame.height), 2u, frame.height - top);
  Raster part{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  const std::size_t row = std::size_t(width) * 4;
  for (std::uint32_t y = 0; y < height; ++y)
    std::memcpy(part.rgba.data() + y * row,
                frame.rgba.data() + ((std::size_t(top) + y) * frame.width + left) * 4, row);
  return part;
}

}  // namespace lv_media
