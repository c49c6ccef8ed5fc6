// A cut and an overlay done on RGBA frames: the way of the ffmpeg program back end and of animations,
// and the picture the planar way is held to.

#include "cut_and_overlay.hpp"

#include <cstring>
#include <optional>

#include "lv_media/video.hpp"

namespace lv_media {

std::expected<CutAndOverlay, EngineError> checked_change(const CutAndOverlayFor& change, std::uint32_t width,
                                                         std::uint32_t height) {
  auto asked = change(width, height);
  if (!asked) return asked;
  if (!asked->box.lies_in(width, height))
    return std::unexpected(EngineError::encode("the cut lies outside the frame"));
  const Raster& overlay = asked->overlay;
  // An overlay without pixels fits any box; one with pixels must match the box, not the whole
  // frame.
  const bool sized = overlay.holds_its_pixels() &&
                     (overlay.pixel_count() == 0 ||
                      (overlay.width == asked->box.width && overlay.height == asked->box.height));
  if (!sized) return std::unexpected(EngineError::encode("overlay size mismatch"));
  return asked;
}

Raster cut_box(const Raster& frame, const PixelBox& box) {
  if (box == PixelBox{0, 0, frame.width, frame.height}) return frame;
  Raster part{box.width, box.height, std::vector<std::uint8_t>(std::size_t(box.width) * box.height * 4)};
  const std::size_t row = std::size_t(box.width) * 4;
  // Copies row by row, as the rows of the box lie apart in the frame. The box must lie in the
  // frame, since nothing here checks it. For a frame 10 wide and a box at x 2, y 3, the first row
  // starts at byte (3 * 10 + 2) * 4 = 128.
  for (std::uint32_t y = 0; y < box.height; ++y)
    std::memcpy(part.rgba.data() + y * row,
                frame.rgba.data() + ((std::size_t(box.y) + y) * frame.width + box.x) * 4, row);
  return part;
}

FrameFunction rgba_frames(CutAndOverlayFor change) {
  return [change = std::move(change), made = std::optional<CutAndOverlay>()](
             std::uint64_t, Raster frame) mutable -> std::expected<Raster, EngineError> {
    // The change is asked for on the first frame only and its result kept in the closure for the
    // later ones; after a failure nothing is kept, so the next call asks again.
    if (!made) {
      auto checked = checked_change(change, frame.width, frame.height);
      if (!checked) return std::unexpected(std::move(checked.error()));
      made = std::move(*checked);
    }
    // Needed for each frame, because cut_box copies without a bounds check.
    if (!made->box.lies_in(frame.width, frame.height))
      return std::unexpected(EngineError::encode("frames changed size"));
    Raster part = cut_box(frame, made->box);
    blend_over(part, made->overlay);
    return part;
  };
}

}  // namespace lv_media
