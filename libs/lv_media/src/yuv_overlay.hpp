#pragma once
// An RGBA overlay converted once into the planes of the frames it is laid over: premultiplied YUV with
// its alpha, and the colour planes' alpha the mean of the four pixels each colour sample covers. Laying
// it over a frame is then a blend in place on the frame's own planes, row by row and only where the
// overlay has anything.

#include <cstdint>
#include <vector>

#include "libav_files.hpp"

namespace lv_media::libav {

// The YUV matrix and range of the frames: what the overlay's colours are converted with.
struct YuvMatrix {
  AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;  // unspecified and unknown ones read as BT.601
  bool full_range = false;
};

class YuvOverlay {
 public:
  // `overlay` in straight alpha, converted for frames `width` x `height` (even, at most its size).
  YuvOverlay(const Raster& overlay, std::uint32_t width, std::uint32_t height, YuvMatrix matrix);

  bool empty() const { return luma_.spans.empty(); }
  // Over `frame` (YUV420P, writable, of the size given above).
  void lay_over(AVFrame& frame) const;

  // The alpha of one plane as 255 minus it, and the part of each row where it is not all clear.
  struct Coverage {
    int width = 0;
    std::vector<std::uint8_t> clear;
    struct Span {
      int row, first, end;
    };
    std::vector<Span> spans;
  };

 private:
  Coverage luma_, colour_;
  // Premultiplied values, by the coverage's width.
  std::vector<std::uint8_t> y_, u_, v_;
};

}  // namespace lv_media::libav
