#pragma once
// The one way the rest of Lorvane works on movie files: trim, crop, join, re-encode frame by frame,
// and take the first frame as a picture. Every result is written to the hidden `tmp_path` of its
// destination and renamed over the destination only when whole; on any failure, cancel included, the
// temporary file is removed and an existing destination is left as it was.
//
// The work is done by the ffmpeg program (ffmpeg_backend.hpp). Operations run on the calling thread
// and keep no state; two of them must not write the same destination at once.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>

#include "lv_media/video_contract.hpp"

namespace lv_media {

// A part of the picture in fractions of its width and height.
struct CropRect {
  double x = 0;
  double y = 0;
  double width = 1;
  double height = 1;
};

// Whether `rect` lies inside the picture: every value finite, not negative and at most 1, width and
// height above 0, and the right and bottom edges at most 1.0001 (room for rounding by the caller).
bool crop_rect_is_valid(const CropRect& rect);

// The pixels of `rect` in `frame`, at least 2 by 2 and inside the frame. A frame narrower or lower than
// 2 pixels has no such part: unsupported format "the video is too small to crop".
std::expected<Raster, EngineError> crop_inner(const CropRect& rect, const Raster& frame);
// Where those pixels lie in a frame of that size.
std::expected<PixelBox, EngineError> crop_inner_box(const CropRect& rect, std::uint32_t frame_width,
                                                    std::uint32_t frame_height);

// Keeps [start, end) seconds; a start that is not a number or below 0 counts as 0, and less than 0.05 s
// left is unsupported format "nothing left to keep".
std::expected<void, EngineError> trim_video(const std::filesystem::path& source,
                                            const std::filesystem::path& destination, double start,
                                            double end);

std::expected<void, EngineError> crop_video(const std::filesystem::path& source,
                                            const std::filesystem::path& destination, const CropRect& rect);

// The inputs one after another, in the container of the destination, which must not exist yet. A single
// input is copied as it is.
std::expected<void, EngineError> concat_videos(std::span<const std::filesystem::path> inputs,
                                               const std::filesystem::path& destination);

std::expected<void, EngineError> rewrite_video(const std::filesystem::path& source,
                                               const std::filesystem::path& destination,
                                               const FrameFunction& frame, const ProgressFunction& progress);

// As `rewrite_video`, for a change that is no more than a cut and an overlay: in process it is done
// on the decoded planes of YUV without a conversion to RGBA, and the result keeps the source's colours.
std::expected<void, EngineError> rewrite_video_cut(const std::filesystem::path& source,
                                                   const std::filesystem::path& destination,
                                                   const CutAndOverlayFor& change, const ProgressFunction& progress);

// The first frame at the size it is decoded at (odd sizes stay odd).
std::expected<Raster, EngineError> video_poster(const std::filesystem::path& source);

// Whether the name ends in mp4, m4v or mov (any letter case); the file is not opened.
bool is_annotatable_video(const std::filesystem::path& path);

// Whether LV_VIDEO_BACKEND asks for the ffmpeg program ("ffmpeg", any letter case), read at every call.
bool force_ffmpeg();

// Draws `overlay` over the top-left of `base`, straight alpha on straight alpha, rows in parallel.
void blend_over(Raster& base, const Raster& overlay);

}  // namespace lv_media
