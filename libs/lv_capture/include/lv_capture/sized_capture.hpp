#pragma once
// A screenshot of one window at an exact size in pixels: the window is measured with a first shot,
// resized so that its picture comes out at that size, shot again once it has settled, and the few
// pixels that rounding may add are trimmed. Optionally the window gets its size (and full screen)
// back afterwards; its position is never changed, and where the window manager moved it to keep it
// on screen, the restore moves it back.

#include <cstdint>
#include <expected>

#include "lv_capture/capture_error.hpp"
#include "lv_capture/clipboard.hpp"
#include "lv_capture/resizer.hpp"
#include "lv_capture/window_list.hpp"
#include "lv_capture/window_waits.hpp"

namespace lv_capture {

// A picture of one window alone, without its frame or shadow.
class WindowShooter {
 public:
  virtual ~WindowShooter() = default;
  virtual std::expected<Picture, CaptureError> grab(const WindowInfo& window) = 0;
};

struct SizedShot {
  Picture image;
  bool exact = false;  // the picture has exactly the asked size
};

constexpr std::uint32_t kMaxSizedSide = 16384;

// "the size must be between 1 and 16384 pixels" unless both sides are in 1 to 16384.
std::expected<void, CaptureError> check_sized_side(std::uint32_t width, std::uint32_t height);

// Pixels per point measured from a probe shot, snapped to a quarter when within 0.02 of it and kept
// within 0.25 to 8; 1 when there is nothing to measure.
double pixel_scale(std::uint32_t probe_width, double window_width);

// The points that give at least `pixels` at `scale`, at least 1.
double target_points(std::uint32_t pixels, double scale);

// The picture cut to the asked size when it is at most `tolerance` pixels larger; unchanged (and not
// exact) when it is smaller, or larger by more.
SizedShot fit(Picture picture, std::uint32_t width, std::uint32_t height, std::uint32_t tolerance);

struct SizedCaptureKit {
  WindowWatch watch;
  WindowShooter& shooter;
  Resizer& resizer;
};

std::expected<SizedShot, CaptureError> capture_with(SizedCaptureKit kit, const WindowInfo& window, std::uint32_t width,
                                                    std::uint32_t height, bool restore);

}  // namespace lv_capture
