#pragma once
// Frames kept as the decoder gives them, in planes of YUV 4:2:0 with 8 bits a sample, and turned and
// cut there: a turn moves whole planes, a cut at even coordinates is no more than where the planes
// start, so that a re-encoding that only turns and cuts never converts a pixel.

#include <expected>

#include "libav_files.hpp"

namespace lv_media::libav {

// `frame` (YUV420P) turned clockwise by 90, 180 or 270 degrees into new planes.
Frame turn_planes(const AVFrame& frame, int degrees);

// The box of `frame` (YUV420P; the box inside it) at the largest even size not above the box's. An even
// corner shares the frame's planes; an odd one moves the colour samples by half a sample, each new
// one the mean of the two it falls between, into new planes. `writable` asks for planes of its own.
std::expected<Frame, Fail> cut_planes(Frame frame, const PixelBox& box, bool writable);

}  // namespace lv_media::libav
