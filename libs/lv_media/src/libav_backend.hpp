#pragma once
// Video work inside the process on FFmpeg's libraries: the first choice for every video operation
// (video.hpp), with the ffmpeg program behind it. A job this back end cannot do as asked (a container
// or codec it lacks, a crop of a turned movie, a trim that would need re-encoding) is declined with a
// plain message and goes on to the program; a failure of the caller's functions, a cancel, and a
// source too large to decode are final.
//
// The writing operations write the path they are given; renaming it over the destination, or removing
// it, is the caller's. Frames follow the contract of video_contract.hpp and come out upright: a movie
// turned by its display matrix is turned back while decoding.

#include <expected>
#include <filesystem>
#include <span>

#include "lv_media/video.hpp"
#include "lv_media/video_contract.hpp"

namespace lv_media::libav {

// The first frame as RGBA, upright, at the size it decodes at.
std::expected<Raster, Fail> poster(const std::filesystem::path& source);

// Every frame through `frame`, encoded into `temporary` in the container of `destination` (MP4, M4V or
// MOV): HEVC for an HEVC source where an HEVC encoder exists, else H.264, at a bit rate that grows
// with the frame size; every audio track copied as it is.
std::expected<void, Fail> rewrite(const std::filesystem::path& source,
                                  const std::filesystem::path& destination,
                                  const std::filesystem::path& temporary, const FrameFunction& frame,
                                  const ProgressFunction& progress);

// As `rewrite`, for a change that is no more than a cut and an overlay: done on the decoded planes of
// YUV 4:2:0, the overlay converted to them once, and the frames encoded in the source's colours.
std::expected<void, Fail> rewrite_planar(const std::filesystem::path& source,
                                         const std::filesystem::path& destination,
                                         const std::filesystem::path& temporary, const CutAndOverlayFor& change,
                                         const ProgressFunction& progress);

// The part of an upright movie, at the largest even size not above it; a turned movie is declined.
std::expected<void, Fail> crop(const std::filesystem::path& source, const std::filesystem::path& output,
                               const CropRect& rect);

// [start, end) copied without re-encoding: from the keyframe before `start`, with an edit list that
// hides what lies before it. A container that cannot carry one is declined.
std::expected<void, Fail> trim(const std::filesystem::path& source, const std::filesystem::path& output,
                               double start, double end);

// The inputs back to back without re-encoding, each part's sound cut to its picture; inputs whose
// streams differ in codec or parameters are declined.
std::expected<void, Fail> concat(std::span<const std::filesystem::path> inputs,
                                 const std::filesystem::path& output);

}  // namespace lv_media::libav
