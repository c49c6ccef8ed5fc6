// The drawing meets the frames here: drawn on each frame where it follows the picture, else drawn once
// on a transparent canvas whose cut is laid over each cut frame, so that a long video or animation
// costs one drawing and, per frame, a cut and a blend, which the back ends do on the pixels they hold.

#include "lv_media/animation_rewrite.hpp"
#include "lv_media/annotated_export.hpp"
#include "lv_media/video.hpp"

namespace lv_media {
namespace {

// The part of the frame to keep, by default all of it. A box that reaches outside the frame is an
// error here, so callers can cut without a further test.
std::expected<PixelBox, EngineError> crop_of(const FrameDrawing& drawing, std::uint32_t width,
                                             std::uint32_t height) {
  if (!drawing.crop) return PixelBox{0, 0, width, height};
  auto box = drawing.crop(width, height);
  if (!box) return std::unexpected(EngineError::encode(std::move(box.error())));
  if (!box->lies_in(width, height)) return std::unexpected(EngineError::encode("the cut lies outside the frame"));
  return *box;
}

// Runs the caller's drawing on the picture in place and turns its message into an encoding error.
std::expected<void, EngineError> draw_on(const FrameDrawing& drawing, Raster& picture) {
  if (auto drawn = drawing.draw(picture); !drawn) return std::unexpected(EngineError::encode(std::move(drawn.error())));
  return {};
}

// Draws on the whole frame and cuts afterwards, so the drawing works in the coordinates of the
// uncut picture. The function returned borrows `drawing`, which must live as long as it is in use.
FrameFunction drawn_on_every_frame(const FrameDrawing& drawing) {
  return [&drawing](std::uint64_t, Raster frame) -> std::expected<Raster, EngineError> {
    const std::uint32_t width = frame.width, height = frame.height;
    if (auto drawn = draw_on(drawing, frame); !drawn) return std::unexpected(std::move(drawn.error()));
    // The drawing may alter the raster freely; a changed size or a pixel buffer that no longer
    // matches is refused before the box, chosen for the old size, is applied.
    if (frame.width != width || frame.height != height || !frame.holds_its_pixels())
      return std::unexpected(EngineError::encode("frame size mismatch"));
    auto box = crop_of(drawing, width, height);
    if (!box) return std::unexpected(std::move(box.error()));
    return cut_box(frame, *box);
  };
}

// The counterpart for drawings that don't depend on the picture: one call for the frame size
// yields both the box and the overlay. It borrows `drawing` in the same way.
CutAndOverlayFor drawn_once(const FrameDrawing& drawing) {
  return [&drawing](std::uint32_t width, std::uint32_t height) -> std::expected<CutAndOverlay, EngineError> {
    auto box = crop_of(drawing, width, height);
    if (!box) return std::unexpected(std::move(box.error()));
    // All zero bytes are fully transparent pixels, so whatever the drawing leaves alone lets the
    // frame show through. The size is widened before multiplying.
    Raster canvas{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
    if (auto drawn = draw_on(drawing, canvas); !drawn) return std::unexpected(std::move(drawn.error()));
    if (canvas.width != width || canvas.height != height || !canvas.holds_its_pixels())
      return std::unexpected(EngineError::encode("overlay size mismatch"));
    // The overlay is cut with the same box as the frames, so it matches the cut frame pixel for
    // pixel.
    return CutAndOverlay{*box, cut_box(canvas, *box)};
  };
}

}  // namespace

std::expected<void, EngineError> export_annotated_video(const std::filesystem::path& source,
                                                        const std::filesystem::path& destination,
                                                        const FrameDrawing& drawing,
                                                        const ProgressFunction& progress) {
  // Only a drawing that follows the picture pays for a call per frame.
  if (drawing.follows_picture) return rewrite_video(source, destination, drawn_on_every_frame(drawing), progress);
  return rewrite_video_cut(source, destination, drawn_once(drawing), progress);
}

std::expected<void, EngineError> export_annotated_animation(const std::filesystem::path& source,
                                                            const std::filesystem::path& destination,
                                                            const FrameDrawing& drawing) {
  if (drawing.follows_picture) return rewrite_animation(source, destination, drawn_on_every_frame(drawing));
  return rewrite_animation_cut(source, destination, drawn_once(drawing));
}

}  // namespace lv_media
