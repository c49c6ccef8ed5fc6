#pragma once
// The movie's frames on their way from the thread that reads the screen to a thread of their own that
// encodes them: on a loaded machine one encode can take longer than a tick, and a reader that waited for
// it would miss the next tick and drop a frame. A few frames of 4:2:0 go round between the two: the
// reader fills a free one and queues it, the encoder hands it back once encoded.

#include <chrono>
#include <expected>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

#include "frame_encoder.hpp"
#include "yuv_frame.hpp"

namespace lv_record {

class EncodeQueue {
 public:
  // How many frames of `size` go round: as many as 64 MB hold, between 4 and 30. A 1080p take gets two
  // thirds of a second in which the encoder may fall behind the ticks and catch up again, as it does in
  // its first seconds on a loaded machine while its threads make their memory ready.
  static int frames_for(FrameSize size);

  // Fails with "video file: out of memory".
  static std::expected<std::unique_ptr<EncodeQueue>, std::string> start(FrameEncoder encoder, FrameSize size);
  // Stops encoding, leaving what is still queued and the movie unfinished: the caller removes it.
  ~EncodeQueue();

  // A frame of the movie's size to fill, waiting while every frame is queued; fails with the reason once
  // a frame could not be encoded (none is encoded after it), or without the memory for a frame.
  std::expected<AVFrame*, std::string> free_frame();
  // Queues the frame `free_frame` gave, to be encoded at `at` after the movie's start.
  void push(AVFrame* frame, std::chrono::nanoseconds at);
  // Encodes every queued frame and ends the movie at `end` after its start, or where encoding failed if
  // that is earlier.
  std::expected<void, std::string> close(std::chrono::nanoseconds end);

  struct Parts;

 private:
  explicit EncodeQueue(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace lv_record
