/*
 * Captures a window at an exact pixel size. A first grab reveals how many pixels the window has
 * per point; from that the wanted size is turned into points, the window is resized and grabbed
 * again, and the picture is cropped to the exact size. A full-screen window is taken out of full
 * screen before this. With restore set, the window's frame and then its full-screen state are put
 * back after the shot, and failures in doing so are ignored.
 */
#include "lv_capture/sized_capture.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace lv_capture {
namespace {

// Keeps a size that divides exactly (1001 px at scale 1 is 1001 points) from rounding up a point.
constexpr double kAllowance = 0.000001;
// How far a measured scale may lie from a quarter step and still be taken for it.
constexpr double kSnapWithin = 0.02;

// Expects a window that is not in full screen and whose frame was just read, as that frame is both
// the basis for the scale and what restore returns to.
std::expected<SizedShot, CaptureError> shot_at_size(SizedCaptureKit kit, const WindowInfo& window, std::uint32_t width,
                                                    std::uint32_t height, bool restore) {
  auto probe = kit.shooter.grab(window);
  if (!probe) return std::unexpected(std::move(probe.error()));
  const double scale = pixel_scale(probe->width, window.w);
  const double tw = target_points(width, scale), th = target_points(height, scale);
  // Rounding up to whole points can overshoot by up to about one point's worth of pixels, so that
  // much may be cropped: 2 pixels at scale 2, and at least 1 at smaller scales.
  const auto tolerance = std::uint32_t(std::max(1.0, std::ceil(scale)));
  // The window already has the wanted size, so the first grab serves as the result and nothing is
  // resized.
  if (std::abs(window.w - tw) < kReachedWithin && std::abs(window.h - th) < kReachedWithin) {
    return fit(std::move(*probe), width, height, tolerance);
  }
  if (auto asked = kit.resizer.set_size(window, tw, th); !asked) return std::unexpected(std::move(asked.error()));
  std::expected<Picture, CaptureError> shot = std::unexpected(window_gone());
  // Settling also succeeds when the window stops at some other size; fit() then finds out from the
  // picture.
  if (auto settled = settle(kit.watch, window, tw, th)) {
    shot = kit.shooter.grab(*settled);
  } else {
    shot = std::unexpected(std::move(settled.error()));
  }
  // Runs before the shot's error is returned, so a failed second grab does not leave the window
  // resized.
  if (restore) {
    if (auto now = fresh(kit.watch.windows, window)) {
      // A window manager keeps a grown window on its screen by moving it: that is undone as well.
      if (std::abs(now->x - window.x) >= kReachedWithin || std::abs(now->y - window.y) >= kReachedWithin) {
        (void)kit.resizer.set_position(*now, window.x, window.y);
      }
      (void)kit.resizer.set_size(*now, window.w, window.h);
    }
  }
  if (!shot) return std::unexpected(std::move(shot.error()));
  return fit(std::move(*shot), width, height, tolerance);
}

}  // namespace

std::expected<void, CaptureError> check_sized_side(std::uint32_t width, std::uint32_t height) {
  if (width < 1 || width > kMaxSizedSide || height < 1 || height > kMaxSizedSide) {
    return std::unexpected(CaptureError::failed(fmt::format("the size must be between 1 and {} pixels", kMaxSizedSide)));
  }
  return {};
}

double pixel_scale(std::uint32_t probe_width, double window_width) {
  if (probe_width == 0 || window_width < 1) return 1;
  double ratio = probe_width / window_width;
  const double quarter = std::round(ratio * 4) / 4;
  if (std::abs(ratio - quarter) < kSnapWithin) ratio = quarter;
  return std::clamp(ratio, 0.25, 8.0);
}

double target_points(std::uint32_t pixels, double scale) {
  return std::max(1.0, std::ceil(pixels / scale - kAllowance));
}

SizedShot fit(Picture picture, std::uint32_t width, std::uint32_t height, std::uint32_t tolerance) {
  // The "smaller than" tests must come first, because the unsigned subtractions after them would
  // wrap.
  if (picture.width < width || picture.height < height || picture.width - width > tolerance ||
      picture.height - height > tolerance) {
    // Too small or too large to crop: the picture is returned whole, marked as not having the
    // wanted size.
    return {std::move(picture), false};
  }
  if (picture.width == width && picture.height == height) return {std::move(picture), true};
  Picture part{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  const std::size_t row = std::size_t(width) * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Keeps the top left part; the source advances by its own wider row, the target by the packed
    // one.
    std::copy_n(picture.rgba.begin() + std::ptrdiff_t(std::size_t(y) * picture.width * 4), row,
                part.rgba.begin() + std::ptrdiff_t(y * row));
  }
  return {std::move(part), true};
}

std::expected<SizedShot, CaptureError> capture_with(SizedCaptureKit kit, const WindowInfo& window, std::uint32_t width,
                                                    std::uint32_t height, bool restore) {
  if (auto sides = check_sized_side(width, height); !sides) return std::unexpected(std::move(sides.error()));
  // X11 has no screen-recording permission to check.
  const std::optional<WindowInfo> now = fresh(kit.watch.windows, window);
  // Looked up again because the caller's copy of the window may be out of date.
  if (!now) return std::unexpected(window_gone());
  if (!kit.resizer.full_screen(*now)) return shot_at_size(kit, *now, width, height, restore);
  if (auto left = kit.resizer.set_full_screen(*now, false); !left) return std::unexpected(std::move(left.error()));
  std::expected<SizedShot, CaptureError> result = std::unexpected(window_gone());
  if (auto windowed = left_full_screen(kit.watch, *now)) {
    result = shot_at_size(kit, *windowed, width, height, restore);
  } else {
    result = std::unexpected(std::move(windowed.error()));
  }
  // Comes after shot_at_size has restored the windowed frame, and runs whether or not the shot
  // succeeded.
  if (restore) (void)kit.resizer.set_full_screen(*now, true);
  return result;
}

}  // namespace lv_capture
