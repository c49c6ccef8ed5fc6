#pragma once
// New animation and video files made from existing ones: every frame of an animation passed through a
// function and encoded again in the source's format with the source's timing, and rotated or mirrored
// copies of animations and videos. Results are written to the destination's hidden `tmp_path` and
// renamed over the destination only when whole; after a failure nothing of the temporary file remains
// and an existing destination keeps its content. The source is never changed.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "lv_media/movie_matrix.hpp"
#include "lv_media/video_contract.hpp"

namespace lv_media {

// `picture` mirrored left to right when `transform.flip` is set, then turned clockwise; a rotation other
// than 90, 180 or 270 leaves the orientation as it is.
Raster transform_picture(const MediaTransform& transform, const Raster& picture);

// Each frame of an animated GIF, APNG or WebP, in order, through `frame` (which must answer frames of
// one size); the first error it answers ends the rewrite, and no later frame is given to it.
std::expected<void, EngineError> rewrite_animation(const std::filesystem::path& source,
                                                   const std::filesystem::path& destination,
                                                   const FrameFunction& frame);

// As `rewrite_animation`, for a change that is no more than a cut and an overlay; a GIF keeps each
// frame's own colours where nothing is laid over it.
std::expected<void, EngineError> rewrite_animation_cut(const std::filesystem::path& source,
                                                       const std::filesystem::path& destination,
                                                       const CutAndOverlayFor& change);

// The ffmpeg video filters that turn a video as `transform` asks: "hflip" for the mirror, then
// "transpose=1" for 90, "hflip,vflip" for 180, "transpose=2" for 270, joined by commas.
std::string ffmpeg_transform_filters(const MediaTransform& transform);

// A rotation other than 0, 90, 180 or 270 is refused before any file is opened. No rotation and no
// mirror copies the file as it is; otherwise the probe decides: animations are encoded again, MP4-like
// movies get a new display matrix, other videos (and AVIF) go through the ffmpeg program.
std::expected<void, EngineError> save_media_transformed(const std::filesystem::path& source,
                                                        const std::filesystem::path& destination,
                                                        const MediaTransform& transform);

}  // namespace lv_media
