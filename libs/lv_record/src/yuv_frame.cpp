/*
 * Allocates 4:2:0 frames and paints them black, so that their memory is in place before use.
 */
#include "yuv_frame.hpp"

#include <cstring>

namespace lv_record {

YuvFrame yuv_frame(FrameSize size) {
  YuvFrame frame(av_frame_alloc());
  if (!frame) return nullptr;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = size.w;
  frame->height = size.h;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  return frame;
}

void touch(AVFrame& frame) {
  for (int plane = 0; plane < 3; ++plane) {
    // Chroma has half the rows, rounded up: 5 rows of luma have 3.
    const int rows = plane == 0 ? frame.height : (frame.height + 1) / 2;
    // Limited-range black, padding included.
    std::memset(frame.data[plane], plane == 0 ? 16 : 128,
                std::size_t(frame.linesize[plane]) * std::size_t(rows));
  }
}

}  // namespace lv_record
