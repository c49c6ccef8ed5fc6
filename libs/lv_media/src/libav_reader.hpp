#pragma once
// Decoding a movie's picture into upright RGBA frames, one at a time, with the packets of its other
// streams handed on as they are met (the re-encoding copies its sound that way).

#include <cstdint>
#include <functional>
#include <optional>

#include "libav_files.hpp"

namespace lv_media::libav {

struct TimedFrame {
  Raster picture;
  std::int64_t pts = 0;  // in the video stream's time base
};

// Takes over a packet of a stream other than the picture; it stays the caller's after the call.
using PacketSink = std::function<std::expected<void, Fail>(AVPacket* packet)>;

class FrameReader {
 public:
  static std::expected<FrameReader, Fail> open(Movie& movie);
  FrameReader(FrameReader&& other) noexcept;
  FrameReader& operator=(FrameReader&&) = delete;

  // The next frame in presentation order, or none at the end of the picture.
  std::expected<std::optional<TimedFrame>, Fail> next(const PacketSink& others = {});

 private:
  FrameReader(Movie& movie, Codec codec);
  std::expected<TimedFrame, Fail> convert(const AVFrame& decoded);

  Movie* movie_;
  Codec codec_;
  Packet packet_;
  Frame frame_;
  Scaler scaler_;
  Frame spare_;  // for frames whose rows the converter cannot write in place
  struct {
    std::uint32_t width = 0, height = 0;
    int format = -1;
    AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  } scaled_;  // what `scaler_` was made for
  int turn_ = 0;
  bool drained_ = false;
};

// `picture` turned clockwise by 90, 180 or 270 degrees (any other value leaves it as it is).
Raster turn_clockwise(Raster picture, int degrees);

}  // namespace lv_media::libav
