/*
 * Maps a window's screen rectangle to pixels of a shot of its monitor. Each axis gets a scale,
 * picture size over monitor size, which multiplies the window's offset from the monitor's corner.
 * The edges are then held inside the picture, so a window partly off the monitor yields just its
 * visible part.
 */
#include "capture/window_crop.hpp"

#include <algorithm>
#include <cmath>

namespace lv_app_lib::capture {
namespace {

// Rounded half away from zero, then held to 0 … limit.
std::uint32_t edge(double v, std::uint32_t limit) { return std::uint32_t(std::clamp(std::round(v), 0.0, double(limit))); }

}  // namespace

std::optional<Crop> window_crop(std::uint32_t picture_width, std::uint32_t picture_height,
                                const ScreenRect& monitor, const ScreenRect& window) {
  if (monitor.width == 0 || monitor.height == 0 || picture_width == 0 || picture_height == 0) return std::nullopt;
  const double sx = double(picture_width) / monitor.width;
  const double sy = double(picture_height) / monitor.height;
  if (std::abs(sx - sy) > 0.02 * sx) return std::nullopt;
  if (sx < 0.25 || sx > 4.0) return std::nullopt;
  // Widened to 64 bits because the difference of two 32-bit coordinates may not fit in 32 bits.
  const double dx = double(std::int64_t(window.x) - monitor.x);
  const double dy = double(std::int64_t(window.y) - monitor.y);
  // For a picture 3840 wide of a monitor 1920 wide at x 1920, a window at x 2020 and 800 wide gets
  // left 200 and right 1800. Right is never below left, so the unsigned subtractions below cannot
  // wrap.
  const std::uint32_t left = edge(dx * sx, picture_width), right = edge((dx + window.width) * sx, picture_width);
  const std::uint32_t top = edge(dy * sy, picture_height), bottom = edge((dy + window.height) * sy, picture_height);
  if (right - left < 16 || bottom - top < 16) return std::nullopt;
  return Crop{left, top, right - left, bottom - top};
}

}  // namespace lv_app_lib::capture
