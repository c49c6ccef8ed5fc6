#include "frame_paint.hpp"

#include <algorithm>
#include <vector>

namespace lv_record {
namespace {

// One running mean of 2 × radius + 1 samples along each row of the box, the row's ends repeated beyond
// it. `line` holds one row with its repeated ends, so the inner loop has no bounds to check.
void mean_rows(std::uint8_t* plane, int pitch, const PixelBox& box, int radius, std::vector<std::uint8_t>& line) {
  const int width = 2 * radius + 1;
  line.resize(std::size_t(box.w + 2 * radius + 1));
  for (int y = box.y; y < box.y + box.h; ++y) {
    std::uint8_t* row = plane + std::ptrdiff_t(y) * pitch + box.x;
    std::fill_n(line.begin(), radius, row[0]);
    std::copy_n(row, box.w, line.begin() + radius);
    std::fill(line.begin() + radius + box.w, line.end(), row[box.w - 1]);
    int sum = 0;
    for (int i = 0; i < width; ++i) sum += line[std::size_t(i)];
    for (int x = 0; x < box.w; ++x) {
      row[x] = std::uint8_t((sum + radius) / width);
      sum += line[std::size_t(x + width)] - line[std::size_t(x)];
    }
  }
}

// The same down the columns, a row at a time: a sum per column moves down the box, which reads the
// plane in the order it lies in memory. `rows` holds the box's rows as they were before.
void mean_columns(std::uint8_t* plane, int pitch, const PixelBox& box, int radius, std::vector<std::uint8_t>& rows,
                  std::vector<int>& sums) {
  const int width = 2 * radius + 1;
  const std::size_t w = std::size_t(box.w);
  rows.resize(w * std::size_t(box.h));
  for (int y = 0; y < box.h; ++y) std::copy_n(plane + std::ptrdiff_t(box.y + y) * pitch + box.x, box.w, rows.begin() + std::ptrdiff_t(y * w));
  const auto original = [&](int y) { return rows.data() + std::size_t(std::clamp(y, 0, box.h - 1)) * w; };
  sums.assign(w, 0);
  for (int y = -radius; y <= radius; ++y) {
    const std::uint8_t* from = original(y);
    for (std::size_t x = 0; x < w; ++x) sums[x] += from[x];
  }
  for (int y = 0; y < box.h; ++y) {
    std::uint8_t* out = plane + std::ptrdiff_t(box.y + y) * pitch + box.x;
    const std::uint8_t* entering = original(y + radius + 1);
    const std::uint8_t* leaving = original(y - radius);
    for (std::size_t x = 0; x < w; ++x) {
      out[x] = std::uint8_t((sums[x] + radius) / width);
      sums[x] += entering[x] - leaving[x];
    }
  }
}

void blur_plane(std::uint8_t* plane, int pitch, const PixelBox& box, int radius) {
  if (radius < 1 || box.w < 2 || box.h < 2) return;
  std::vector<std::uint8_t> line, rows;
  std::vector<int> sums;
  for (int pass = 0; pass < 3; ++pass) {
    mean_rows(plane, pitch, box, std::min(radius, box.w), line);
    mean_columns(plane, pitch, box, std::min(radius, box.h), rows, sums);
  }
}

// BT.601, limited range, with 8 bits of fraction: what the screen's RGB turns into.
int luma(int r, int g, int b) { return 66 * r + 129 * g + 25 * b; }
int blue_difference(int r, int g, int b) { return -38 * r - 74 * g + 112 * b; }
int red_difference(int r, int g, int b) { return 112 * r - 94 * g - 18 * b; }

std::uint8_t over(int below, int alpha, int premultiplied_part, int offset) {
  // alpha in 0..255; the part is the premultiplied colour's share with 8 bits of fraction.
  const int value = (below * (255 - alpha) + 127) / 255 + ((premultiplied_part + 128) >> 8) + offset * alpha / 255;
  return std::uint8_t(std::clamp(value, 0, 255));
}

}  // namespace

void blur_box(AVFrame& frame, const PixelBox& box) {
  const int radius = std::clamp(std::min(box.w, box.h) / 4, 2, std::max(2, frame.width / 40));
  blur_plane(frame.data[0], frame.linesize[0], box, radius);
  const int left = box.x / 2, top = box.y / 2;
  const PixelBox half{left, top, (box.x + box.w + 1) / 2 - left, (box.y + box.h + 1) / 2 - top};
  for (int plane = 1; plane <= 2; ++plane) blur_plane(frame.data[plane], frame.linesize[plane], half, radius / 2);
}

void draw_over(AVFrame& frame, const Argb& picture, const PixelBox& at) {
  const auto shown = clip(at, {frame.width, frame.height});
  if (!shown || picture.w <= 0 || picture.h <= 0 || at.w <= 0 || at.h <= 0) return;
  // The picture's pixel behind each frame pixel, nearest first: a big pointer stays crisp.
  const auto source = [&](int x, int y) {
    const int sx = std::min(picture.w - 1, int((long long)(x - at.x) * picture.w / at.w));
    const int sy = std::min(picture.h - 1, int((long long)(y - at.y) * picture.h / at.h));
    return picture.pixels[std::size_t(sy) * std::size_t(picture.w) + std::size_t(sx)];
  };
  for (int y = shown->y; y < shown->y + shown->h; ++y) {
    std::uint8_t* row = frame.data[0] + std::ptrdiff_t(y) * frame.linesize[0];
    for (int x = shown->x; x < shown->x + shown->w; ++x) {
      const std::uint32_t p = source(x, y);
      const int a = int(p >> 24), r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
      if (a != 0) row[x] = over(row[x], a, luma(r, g, b), 16);
    }
  }
  // Each chroma sample covers two by two pixels: the mean of their shares.
  for (int cy = shown->y / 2; cy <= (shown->y + shown->h - 1) / 2; ++cy) {
    for (int cx = shown->x / 2; cx <= (shown->x + shown->w - 1) / 2; ++cx) {
      int a = 0, u = 0, v = 0, n = 0;
      for (int y = 2 * cy; y < 2 * cy + 2; ++y) {
        for (int x = 2 * cx; x < 2 * cx + 2; ++x) {
          ++n;
          if (x < shown->x || x >= shown->x + shown->w || y < shown->y || y >= shown->y + shown->h) continue;
          const std::uint32_t p = source(x, y);
          const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
          a += int(p >> 24);
          u += blue_difference(r, g, b);
          v += red_difference(r, g, b);
        }
      }
      if (a == 0) continue;
      std::uint8_t& cb = frame.data[1][std::ptrdiff_t(cy) * frame.linesize[1] + cx];
      std::uint8_t& cr = frame.data[2][std::ptrdiff_t(cy) * frame.linesize[2] + cx];
      cb = over(cb, a / n, u / n, 128);
      cr = over(cr, a / n, v / n, 128);
    }
  }
}

}  // namespace lv_record
