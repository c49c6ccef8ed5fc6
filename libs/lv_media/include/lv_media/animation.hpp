#pragma once
// Animated GIF, APNG and animated WebP decoded into whole frames for frame-by-frame playback. What is
// kept is held to a per-frame pixel limit and a byte limit for all frames together, by one common
// reduction of every frame; what decoding may take on the way is bounded before any pixel exists: the
// canvas, each frame's own area, the number of frames and the pixels of all frames together.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

#include "lv_media/video_contract.hpp"

namespace lv_media {

// Immutable once built; shared by the animation store and the frame route.
struct DecodedAnimation {
  std::vector<Raster> frames;          // each frame_width x frame_height, in display order
  std::vector<std::uint32_t> delays;   // milliseconds, 11 to 60,000, one per frame
  std::uint32_t width = 0;             // the canvas as decoded
  std::uint32_t height = 0;
  std::uint32_t frame_width = 0;       // the stored frames, after the reduction
  std::uint32_t frame_height = 0;
};

// What decoding refuses before it starts on the pixels.
inline constexpr std::uint64_t kMaxAnimationFrames = 100'000;
// Every frame is composed on a canvas of this many pixels at most (256 MiB of RGBA).
inline constexpr std::uint64_t kMaxCanvasPixels = std::uint64_t{1} << 26;
// The canvas pixels of all frames together: bounds the time of compositing and reducing.
inline constexpr std::uint64_t kMaxAnimationPixels = std::uint64_t{1} << 31;

struct FrameSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const FrameSize&) const = default;
};
// The size of the stored frames of `frames` frames of a `width` x `height` canvas: one scale for all,
// at most 1, so that a frame holds at most `pixel_limit` pixels and all of them `byte_limit` bytes of
// RGBA; a side never comes out as 0.
FrameSize stored_frame_size(std::uint32_t width, std::uint32_t height, std::uint64_t frames,
                            std::uint64_t pixel_limit, std::uint64_t byte_limit);

// A GIF, APNG or animated WebP (by its name and first bytes) as frames of at most `pixel_limit`
// pixels each and `byte_limit` bytes in all. Anything else is unsupported format "not an animated
// GIF, PNG or WebP"; damaged data fails with the codec's decode error, keeping nothing.
std::expected<DecodedAnimation, EngineError> decode_animation(const std::filesystem::path& path,
                                                              std::uint64_t pixel_limit,
                                                              std::uint64_t byte_limit);

}  // namespace lv_media
