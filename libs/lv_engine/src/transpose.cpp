// The picture is halved along its longer side until the pieces are small enough to go through a
// scratch copy; halving by rows needs no moves before the halves are turned, halving by columns needs
// the half rows gathered into two blocks first. Gathering and spreading half rows is itself a
// transposition of a small grid of large elements, done by following its cycles. An odd side is
// peeled off first and put back afterwards. Each level moves every pixel once, in long runs.

#include "transpose.hpp"

#include <tbb/parallel_invoke.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace lv_engine {
namespace {

constexpr std::size_t kPixel = 4;
// Pieces up to this many pixels are turned through a copy (a megabyte per working thread).
constexpr std::size_t kCopiedPixels = std::size_t{1} << 18;
// Large elements are moved in runs of at most this many bytes, which bounds the one held aside.
constexpr std::size_t kRunBytes = std::size_t{1} << 16;

void transpose_through_copy(std::uint8_t* pixels, std::size_t width, std::size_t height) {
  const std::vector<std::uint8_t> copy(pixels, pixels + width * height * kPixel);
  // Square blocks keep the rows read and the rows written in cache together.
  constexpr std::size_t kBlock = 64;
  for (std::size_t y0 = 0; y0 < height; y0 += kBlock)
    for (std::size_t x0 = 0; x0 < width; x0 += kBlock)
      for (std::size_t y = y0; y < std::min(y0 + kBlock, height); ++y)
        for (std::size_t x = x0; x < std::min(x0 + kBlock, width); ++x)
          std::memcpy(pixels + (x * height + y) * kPixel, copy.data() + (y * width + x) * kPixel, kPixel);
}

// Element (r, c) of a `rows` x `cols` grid of `element`-byte elements moves to (c, r) of the
// `cols` x `rows` grid.
void transpose_elements(std::uint8_t* base, std::size_t rows, std::size_t cols, std::size_t element) {
  const std::size_t count = rows * cols;
  std::vector<bool> placed(count);
  std::vector<std::uint8_t> held(std::min(element, kRunBytes));
  // Every run of the elements follows the same cycles, so only one run is ever held aside.
  for (std::size_t offset = 0; offset < element; offset += kRunBytes) {
    const std::size_t run = std::min(kRunBytes, element - offset);
    const auto at = [&](std::size_t index) { return base + index * element + offset; };
    std::fill(placed.begin(), placed.end(), false);
    for (std::size_t start = 0; start < count; ++start) {
      if (placed[start]) continue;
      std::memcpy(held.data(), at(start), run);
      for (std::size_t to = start;;) {
        placed[to] = true;
        const std::size_t from = (to % rows) * cols + to / rows;
        if (from == start) {
          std::memcpy(at(to), held.data(), run);
          break;
        }
        std::memcpy(at(to), at(from), run);
        to = from;
      }
    }
  }
}

void transpose(std::uint8_t* pixels, std::size_t width, std::size_t height);

// The last column, set aside, becomes the last row.
void transpose_without_last_column(std::uint8_t* pixels, std::size_t width, std::size_t height) {
  const std::size_t kept = width - 1;
  std::vector<std::uint8_t> column(height * kPixel);
  for (std::size_t y = 0; y < height; ++y)
    std::memcpy(column.data() + y * kPixel, pixels + (y * width + kept) * kPixel, kPixel);
  for (std::size_t y = 1; y < height; ++y)
    std::memmove(pixels + y * kept * kPixel, pixels + y * width * kPixel, kept * kPixel);
  transpose(pixels, kept, height);
  std::memcpy(pixels + kept * height * kPixel, column.data(), column.size());
}

// The last row, set aside, becomes the last column: the turned rows are widened by one pixel from
// the end backwards, so that no row is overwritten before it has moved.
void transpose_without_last_row(std::uint8_t* pixels, std::size_t width, std::size_t height) {
  const std::size_t kept = height - 1;
  const std::vector<std::uint8_t> row(pixels + kept * width * kPixel, pixels + height * width * kPixel);
  transpose(pixels, width, kept);
  for (std::size_t x = width; x-- > 0;) {
    std::memmove(pixels + x * height * kPixel, pixels + x * kept * kPixel, kept * kPixel);
    std::memcpy(pixels + (x * height + kept) * kPixel, row.data() + x * kPixel, kPixel);
  }
}

void transpose(std::uint8_t* pixels, std::size_t width, std::size_t height) {
  if (width <= 1 || height <= 1) return;  // one row and one column are laid out alike
  if (width * height <= kCopiedPixels) return transpose_through_copy(pixels, width, height);
  if (width >= height) {
    if (width % 2 == 1) return transpose_without_last_column(pixels, width, height);
    const std::size_t half = width / 2;
    transpose_elements(pixels, height, 2, half * kPixel);  // the left halves, then the right halves
    std::uint8_t* right = pixels + half * height * kPixel;
    tbb::parallel_invoke([=] { transpose(pixels, half, height); }, [=] { transpose(right, half, height); });
    return;
  }
  if (height % 2 == 1) return transpose_without_last_row(pixels, width, height);
  const std::size_t half = height / 2;
  std::uint8_t* bottom = pixels + half * width * kPixel;
  tbb::parallel_invoke([=] { transpose(pixels, width, half); }, [=] { transpose(bottom, width, half); });
  transpose_elements(pixels, 2, width, half * kPixel);  // each row: its top half, then its bottom half
}

}  // namespace

void transpose_in_place(std::uint8_t* pixels, std::size_t width, std::size_t height) {
  transpose(pixels, width, height);
}

}  // namespace lv_engine
