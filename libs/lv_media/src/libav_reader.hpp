#pragma once
// Decoding a movie's picture one frame at a time, with the packets of its other streams handed on as
// they are met (the re-encoding copies its sound that way), and the decoded frames made upright: as
// RGBA pictures, or kept in planes of YUV 4:2:0.

#include <cstdint>
#include <functional>
#include <optional>

#include "libav_files.hpp"

namespace lv_media::libav {

template <typename Picture>
struct Timed {
  Picture picture;
  std::int64_t pts = 0;  // in the video stream's time base
};
using TimedFrame = Timed<Raster>;

// Takes over a packet of a stream other than the picture; it stays the caller's after the call.
using PacketSink = std::function<std::expected<void, Fail>(AVPacket* packet)>;

class FrameReader {
 public:
  static std::expected<FrameReader, Fail> open(Movie& movie);
  FrameReader(FrameReader&& other) noexcept = default;
  FrameReader& operator=(FrameReader&&) = delete;

  // The next frame in presentation order as the decoder gives it (its own pixel format, not turned),
  // or none at the end of the picture.
  std::expected<std::optional<Frame>, Fail> next(const PacketSink& others = {});

 private:
  FrameReader(Movie& movie, Codec codec);

  Movie* movie_;
  Codec codec_;
  Packet packet_;
};

// When a decoded frame is shown.
std::int64_t pts_of(const AVFrame& decoded);

// Decoded frames as upright RGBA.
class RgbaPictures {
 public:
  explicit RgbaPictures(int turn) : turn_(turn) {}
  std::expected<Raster, Fail> operator()(Frame decoded);

 private:
  Scaler scaler_;
  Frame spare_;  // for frames whose rows the converter cannot write in place
  struct {
    std::uint32_t width = 0, height = 0;
    int format = -1;
    AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  } scaled_;  // what `scaler_` was made for
  int turn_;
};

// Decoded frames as upright YUV420P with 8 bits a sample, in the decoder's matrix and range (a full
// range frame says so in its colour range): a frame that already is one is only turned, any other
// is converted first; RGB into BT.709 at limited range, as the RGBA way writes it.
class YuvPictures {
 public:
  explicit YuvPictures(int turn) : turn_(turn) {}
  std::expected<Frame, Fail> operator()(Frame decoded);

 private:
  Scaler scaler_;
  struct {
    int width = 0, height = 0, format = -1;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  } scaled_;  // what `scaler_` was made for
  int turn_;
};

// `picture` turned clockwise by 90, 180 or 270 degrees (any other value leaves it as it is).
Raster turn_clockwise(Raster picture, int degrees);

}  // namespace lv_media::libav
