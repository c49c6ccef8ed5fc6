#include "yuv_planes.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstring>

namespace lv_media::libav {
namespace {

// The side of the square tiles a quarter turn copies at a time: the rows of a tile it reads and the
// rows it writes stay in the cache together.
constexpr int kTurnTile = 64;

struct Plane {
  const std::uint8_t* data;
  int stride, width, height;
};
struct PlaneOut {
  std::uint8_t* data;
  int stride;
};

Plane plane_of(const AVFrame& frame, int index) {
  const int shift = index == 0 ? 0 : 1;
  return {frame.data[index], frame.linesize[index], (frame.width + shift) >> shift,
          (frame.height + shift) >> shift};
}

PlaneOut plane_out(AVFrame& frame, int index) { return {frame.data[index], frame.linesize[index]}; }

void turn_plane(const Plane& from, PlaneOut to, int degrees) {
  const int w = from.width, h = from.height;
  const auto at = [&](int row, int column) { return from.data[std::ptrdiff_t(row) * from.stride + column]; };
  if (degrees == 180) {
    tbb::parallel_for(0, h, [&](int y) {
      std::uint8_t* out = to.data + std::ptrdiff_t(y) * to.stride;
      const std::uint8_t* in = from.data + std::ptrdiff_t(h - 1 - y) * from.stride;
      for (int x = 0; x < w; ++x) out[x] = in[w - 1 - x];
    });
    return;
  }
  // A quarter turn: the turned plane is h wide and w high.
  const int tiles_down = (w + kTurnTile - 1) / kTurnTile;
  tbb::parallel_for(0, tiles_down, [&](int tile_row) {
    const int y0 = tile_row * kTurnTile, y1 = std::min(w, y0 + kTurnTile);
    for (int x0 = 0; x0 < h; x0 += kTurnTile) {
      const int x1 = std::min(h, x0 + kTurnTile);
      for (int y = y0; y < y1; ++y) {
        std::uint8_t* out = to.data + std::ptrdiff_t(y) * to.stride;
        if (degrees == 90)
          for (int x = x0; x < x1; ++x) out[x] = at(h - 1 - x, y);
        else
          for (int x = x0; x < x1; ++x) out[x] = at(x, w - 1 - y);
      }
    }
  });
}

// Reversing a side of odd length leaves each colour sample half a sample off the pixels it stood for
// (the last one stood for a single pixel): every sample along that side becomes the mean of itself and
// the next, in place.
void move_half_sample(PlaneOut plane, int width, int height, bool along_rows, bool along_columns) {
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = plane.data + std::ptrdiff_t(y) * plane.stride;
    if (along_columns && y + 1 < height) {
      const std::uint8_t* below = row + plane.stride;
      for (int x = 0; x < width; ++x) row[x] = std::uint8_t((row[x] + below[x] + 1) >> 1);
    }
    if (along_rows)
      for (int x = 0; x + 1 < width; ++x) row[x] = std::uint8_t((row[x] + row[x + 1] + 1) >> 1);
  }
}

Frame planar_frame(int width, int height, const AVFrame& like) {
  Frame frame = new_frame();
  if (!frame) return frame;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 0) < 0 || av_frame_copy_props(frame.get(), &like) < 0) return nullptr;
  return frame;
}

// A colour plane cut at (x0, y0) in its own samples, each sample moved by half a sample right and/or
// down where asked: the mean of the samples it falls between (the last column or row stands for the
// one past it).
void cut_colour_plane(const Plane& from, int x0, int y0, bool half_right, bool half_down, PlaneOut to,
                      int width, int height) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* upper = from.data + std::ptrdiff_t(y0 + y) * from.stride;
    const std::uint8_t* lower =
        half_down ? from.data + std::ptrdiff_t(std::min(y0 + y + 1, from.height - 1)) * from.stride : upper;
    std::uint8_t* out = to.data + std::ptrdiff_t(y) * to.stride;
    for (int x = 0; x < width; ++x) {
      const int left = x0 + x, right = half_right ? std::min(left + 1, from.width - 1) : left;
      out[x] = std::uint8_t((upper[left] + upper[right] + lower[left] + lower[right] + 2) >> 2);
    }
  }
}

}  // namespace

Frame turn_planes(const AVFrame& frame, int degrees) {
  const bool quarter = degrees == 90 || degrees == 270;
  Frame turned =
      planar_frame(quarter ? frame.height : frame.width, quarter ? frame.width : frame.height, frame);
  if (!turned) return turned;
  // The sides reversed: a quarter turn clockwise reverses the height, one back the width.
  const bool odd_width = frame.width % 2 != 0, odd_height = frame.height % 2 != 0;
  const bool reversed_across = degrees == 90 ? odd_height : degrees == 180 && odd_width;
  const bool reversed_down = degrees == 270 ? odd_width : degrees == 180 && odd_height;
  for (int plane = 0; plane < 3; ++plane) {
    turn_plane(plane_of(frame, plane), plane_out(*turned, plane), degrees);
    if (plane > 0 && (reversed_across || reversed_down)) {
      const Plane shape = plane_of(*turned, plane);
      move_half_sample(plane_out(*turned, plane), shape.width, shape.height, reversed_across, reversed_down);
    }
  }
  return turned;
}

std::expected<Frame, Fail> cut_planes(Frame frame, const PixelBox& box, bool writable) {
  const int width = int(box.width & ~1u), height = int(box.height & ~1u);
  if (width < 2 || height < 2) return std::unexpected(Fail::declined("the part is too small for 4:2:0"));
  const int x = int(box.x), y = int(box.y);
  if (x % 2 == 0 && y % 2 == 0) {
    frame->data[0] += std::ptrdiff_t(y) * frame->linesize[0] + x;
    for (int plane = 1; plane < 3; ++plane)
      frame->data[plane] += std::ptrdiff_t(y / 2) * frame->linesize[plane] + x / 2;
    frame->width = width;
    frame->height = height;
    if (writable && av_frame_make_writable(frame.get()) < 0)
      return std::unexpected(Fail::declined("out of memory"));
    return frame;
  }
  Frame cut = planar_frame(width, height, *frame);
  if (!cut) return std::unexpected(Fail::declined("out of memory"));
  const Plane luma = plane_of(*frame, 0);
  for (int row = 0; row < height; ++row)
    std::memcpy(cut->data[0] + std::ptrdiff_t(row) * cut->linesize[0],
                luma.data + std::ptrdiff_t(y + row) * luma.stride + x, std::size_t(width));
  for (int plane = 1; plane < 3; ++plane)
    cut_colour_plane(plane_of(*frame, plane), x / 2, y / 2, x % 2 != 0, y % 2 != 0, plane_out(*cut, plane),
                     width / 2, height / 2);
  return cut;
}

}  // namespace lv_media::libav
