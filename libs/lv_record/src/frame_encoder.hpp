#pragma once
// The movie the in-process recorder writes: H.264 (libx264 as the ffmpeg program's recorder runs it:
// ultrafast, CRF 18, 4:2:0, as many threads as x264 chooses for the machine) in a QuickTime file, with
// frames only where the screen changed, each at the moment it was taken. The last frame lasts until the
// moment the movie is closed at, so the movie is exactly as long as the stretch it recorded.

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

#include "lv_record/frame_rules.hpp"

namespace lv_record {

class FrameEncoder {
 public:
  // Creates the movie at `path`. Fails with "video file: {}" and FFmpeg's reason.
  static std::expected<FrameEncoder, std::string> open(const std::filesystem::path& path, FrameSize size);

  FrameEncoder(FrameEncoder&&) noexcept;
  FrameEncoder& operator=(FrameEncoder&&) noexcept;
  ~FrameEncoder();  // a movie not closed is left as it is: the caller removes it

  // Encodes a frame of the movie's size in 4:2:0 at `at` after the movie's start; times that do not grow
  // are moved one tick on.
  std::expected<void, std::string> add(AVFrame& frame, std::chrono::nanoseconds at);
  // Ends the movie at `end` after its start (at least one tick after its last frame).
  std::expected<void, std::string> close(std::chrono::nanoseconds end);

  struct Parts;

 private:
  explicit FrameEncoder(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace lv_record
