#pragma once
// The 4:2:0 frames the in-process recorder fills for its movie.

#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

#include "lv_record/frame_rules.hpp"

namespace lv_record {

struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using YuvFrame = std::unique_ptr<AVFrame, FrameFreer>;

// A frame of `size` with memory for its pixels, left as it comes; none without the memory.
YuvFrame yuv_frame(FrameSize size);

// Writes every pixel of the frame once, black: fresh memory becomes the process's only when first
// written, which on a loaded machine made the reader's first ticks late.
void touch(AVFrame& frame);

}  // namespace lv_record
