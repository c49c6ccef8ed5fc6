#pragma once
// Copies of an animation or a video with the user's drawing burnt into every frame and every frame cut
// to the user's crop. What the drawing is and how the crop snaps to pixels belong to the caller; here
// is how often the drawing is made and how it meets each frame. Both write through the destination's
// hidden temporary file like every other media result, so a failure leaves the destination as it was.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "lv_media/video_contract.hpp"

namespace lv_media {

struct FrameDrawing {
  // Paints the drawing into a picture of the frame's size, in place: the frame itself, or a fully
  // transparent canvas. A failure's text ends the export as "encode failed: {text}".
  std::function<std::expected<void, std::string>(Raster& picture)> draw;
  // The crop's pixels in a frame of the given size; empty when there is no crop. Failures as above.
  std::function<std::expected<PixelBox, std::string>(std::uint32_t width, std::uint32_t height)> crop;
  // Whether the drawing depends on the picture under it (a pixelated or erased part follows the
  // moving picture): then every frame is drawn on. Otherwise it is drawn once, on a transparent
  // canvas, and laid over each frame.
  bool follows_picture = false;
};

// The video re-encoded with the drawing on every frame. `progress` works as for `rewrite_video`: a
// false answer stops the export, which then fails and writes nothing.
std::expected<void, EngineError> export_annotated_video(const std::filesystem::path& source,
                                                        const std::filesystem::path& destination,
                                                        const FrameDrawing& drawing,
                                                        const ProgressFunction& progress);

// The animation encoded again in its own format and timing, with the drawing on every frame as for a
// video.
std::expected<void, EngineError> export_annotated_animation(const std::filesystem::path& source,
                                                            const std::filesystem::path& destination,
                                                            const FrameDrawing& drawing);

}  // namespace lv_media
