// The drawing meets the frames here: drawn on each frame where it follows the picture, else drawn once
// on a transparent canvas whose cut is laid over each cut frame, so that a long video or animation
// costs one drawing and, per frame, a cut and a blend.

#include <optional>

#include "lv_media/animation_rewrite.hpp"
#include "lv_media/annotated_export.hpp"
#include "lv_media/video.hpp"

namespace lv_media {
namespace {

std::expected<Raster, EngineError> cut_to_crop(const FrameDrawing& drawing, Raster picture,
                                               const char* mismatch) {
  if (drawing.cut) {
    auto cut = drawing.cut(std::move(picture));
    if (!cut) return std::unexpected(EngineError::encode(std::move(cut.error())));
    picture = std::move(*cut);
  }
  if (!picture.holds_its_pixels()) return std::unexpected(EngineError::encode(mismatch));
  return picture;
}

std::expected<Raster, EngineError> drawn_on(const FrameDrawing& drawing, Raster picture, const char* mismatch) {
  if (auto drawn = drawing.draw(picture); !drawn) return std::unexpected(EngineError::encode(std::move(drawn.error())));
  return cut_to_crop(drawing, std::move(picture), mismatch);
}

// The overlay is made from the first frame's size and kept for the rest of the export: the frames of
// one movie, and the canvas of one animation, keep one size.
FrameFunction drawn_frames(const FrameDrawing& drawing) {
  if (drawing.follows_picture)
    return [&drawing](std::uint64_t, Raster frame) { return drawn_on(drawing, std::move(frame), "frame size mismatch"); };
  return [&drawing, overlay = std::optional<Raster>()](std::uint64_t,
                                                       Raster frame) mutable -> std::expected<Raster, EngineError> {
    if (!overlay) {
      Raster canvas{frame.width, frame.height, std::vector<std::uint8_t>(frame.rgba.size(), 0)};
      auto made = drawn_on(drawing, std::move(canvas), "overlay size mismatch");
      if (!made) return std::unexpected(std::move(made.error()));
      overlay = std::move(*made);
    }
    auto cut = cut_to_crop(drawing, std::move(frame), "frame size mismatch");
    if (cut) blend_over(*cut, *overlay);
    return cut;
  };
}

}  // namespace

std::expected<void, EngineError> export_annotated_video(const std::filesystem::path& source,
                                                        const std::filesystem::path& destination,
                                                        const FrameDrawing& drawing,
                                                        const ProgressFunction& progress) {
  return rewrite_video(source, destination, drawn_frames(drawing), progress);
}

std::expected<void, EngineError> export_annotated_animation(const std::filesystem::path& source,
                                                            const std::filesystem::path& destination,
                                                            const FrameDrawing& drawing) {
  return rewrite_animation(source, destination, drawn_frames(drawing));
}

}  // namespace lv_media
