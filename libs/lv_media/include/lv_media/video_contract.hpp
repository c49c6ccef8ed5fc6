#pragma once
// What every video back end shares with the operations that choose between them: the failure of a back
// end that may still hand the job on, the per-frame and progress functions of a re-encoding, the hidden
// file a result is written to before it replaces its destination, and the cut to an even frame size
// that H.264 in 4:2:0 needs.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "lv_engine/error.hpp"
#include "lv_engine/raster.hpp"

namespace lv_media {

using lv_engine::EngineError;
using lv_engine::Raster;

// The failure of a back end that is tried before the ffmpeg program. An engine error is final; a plain
// message means the back end declined the job, which then goes on to ffmpeg, and the message is shown
// only when there is no ffmpeg to go on to.
class Fail {
 public:
  static Fail final_error(EngineError error) { return Fail(std::move(error)); }
  static Fail declined(std::string message) { return Fail(std::move(message)); }

  bool is_final() const { return std::holds_alternative<EngineError>(value_); }
  const EngineError& error() const { return std::get<EngineError>(value_); }
  const std::string& message() const { return std::get<std::string>(value_); }

 private:
  explicit Fail(std::variant<EngineError, std::string> value) : value_(std::move(value)) {}
  std::variant<EngineError, std::string> value_;
};

// Called with the frame's index (0 for the first decoded frame) and the frame, which it takes over;
// answers the frame to write, of any size (cut to even sizes, and every answer must then have the size
// of the first), or an error that ends the re-encoding as it stands.
using FrameFunction = std::function<std::expected<Raster, EngineError>(std::uint64_t index, Raster frame)>;

// Called after each written frame with a fraction up to 0.99, and once with 1.0 when the output is
// whole (that answer is ignored). False stops the re-encoding with "cancelled".
using ProgressFunction = std::function<bool(float fraction)>;

// The hidden sibling ".{name}.lv-tmp.{extension}" of `destination` ("video" and "mp4" where the name or
// the extension is missing or not UTF-8), ending in the destination's extension so that whatever picks
// a container by the name picks the destination's.
std::filesystem::path tmp_path(const std::filesystem::path& destination);

// A part of a frame in whole pixels.
struct PixelBox {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
  // Whether the box has pixels and all of them lie in a frame of that size.
  bool lies_in(std::uint32_t frame_width, std::uint32_t frame_height) const {
    return width > 0 && height > 0 && x <= frame_width && y <= frame_height && width <= frame_width - x &&
           height <= frame_height - y;
  }
};

// A change of every frame that is no more than a cut and a fixed picture laid over what is kept. It
// is said rather than coded, so that each back end does it on the pixels it holds: the planes of YUV
// as decoded, or RGBA.
struct CutAndOverlay {
  PixelBox box;    // what is kept of each upright frame
  Raster overlay;  // straight alpha, the box's size; 0 x 0 when nothing is laid over
};
// Asked once, with the upright size of the first frame (every later one must have it); an error ends
// the re-encoding before anything is written.
using CutAndOverlayFor =
    std::function<std::expected<CutAndOverlay, EngineError>(std::uint32_t width, std::uint32_t height)>;

// The same change as a function on RGBA frames; a box outside the frame, or an overlay of another
// size, ends it with encode "the cut lies outside the frame" or "overlay size mismatch".
FrameFunction rgba_frames(CutAndOverlayFor change);

// The pixels of `box`, which must lie in `frame`.
Raster cut_box(const Raster& frame, const PixelBox& box);

// Drops the last column and/or row of a frame whose width or height is odd; a frame 1 pixel wide or
// high comes back unchanged (there is nothing to keep once it is cut).
Raster trim_even(Raster frame);

}  // namespace lv_media
