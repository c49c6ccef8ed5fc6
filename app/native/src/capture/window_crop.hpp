#pragma once
// Which part of a screen shot shows one window, given the monitor the shot covers and the window's
// rectangle on the screen (both in the shell's physical pixels).

#include <cstdint>
#include <optional>

namespace lv_app_lib::capture {

struct ScreenRect {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
};

struct Crop {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Crop&, const Crop&) = default;
};

// None when the picture and the monitor do not scale alike within 2 %, the scale lies outside
// 0.25 … 4, or less than 16 × 16 pixels of the window are in the picture.
std::optional<Crop> window_crop(std::uint32_t picture_width, std::uint32_t picture_height,
                                const ScreenRect& monitor, const ScreenRect& window);

}  // namespace lv_app_lib::capture
