/*
 * Turns a crop rectangle given as fractions of the frame into a box of whole pixels, and cuts that
 * box out of a raster. The cut first gets its box from crop_inner_box, which holds it inside the
 * frame; crop_rect_is_valid is a separate test that neither of them runs.
 */
#include <algorithm>
#include <cmath>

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
  // The slack of 0.0001 lets through sums that pass 1 only by rounding.
  return is_fraction(rect.x) && is_fraction(rect.y) && is_fraction(rect.width) && is_fraction(rect.height) &&
         rect.width > 0 && rect.height > 0 && rect.x + rect.width <= 1.0001 && rect.y + rect.height <= 1.0001;
}

std::expected<PixelBox, EngineError> crop_inner_box(const CropRect& rect, std::uint32_t frame_width,
                                                    std::uint32_t frame_height) {
  if (frame_width < 2 || frame_height < 2)
    return std::unexpected(EngineError::unsupported("the video is too small to crop"));
  // Two pixels stay free to the right, so the clamp of the width below never has a lower bound
  // above its upper one: at x = 1 in a frame 100 wide, left is 98 and width is 2.
  const std::uint32_t left = std::min(nearest(rect.x * frame_width), frame_width - 2);
  const std::uint32_t top = std::min(nearest(rect.y * frame_height), frame_height - 2);
  const std::uint32_t width = std::clamp(nearest(rect.width * frame_width), 2u, frame_width - left);
  const std::uint32_t height = std::clamp(nearest(rect.height * frame_height), 2u, frame_height - top);
  return PixelBox{left, top, width, height};
}

std::expected<Raster, EngineError> crop_inner(const CropRect& rect, const Raster& frame) {
  auto box = crop_inner_box(rect, frame.width, frame.height);
  if (!box) return std::unexpected(std::move(box.error()));
  return cut_box(frame, *box);
}

}  // namespace lv_media
