#include "lv_pdf/drawn_area.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace lv_pdf {
namespace {

constexpr std::uint32_t kUnread = std::numeric_limits<std::uint32_t>::max();
// Eight pixels are tested at once, as four words ORed together: a transparent stretch costs a few
// instructions per 32 bytes, and only the block holding a visible pixel is looked at pixel by pixel.
constexpr std::uint32_t kBlock = 8;

bool visible(const std::uint8_t* pixel) { return pixel[3] != 0; }

bool block_visible(const std::uint8_t* pixels) {
  static_assert(std::endian::native == std::endian::little);
  constexpr std::uint64_t kAlphas = 0xff000000ff000000;  // the last byte of each of two pixels
  std::uint64_t words[4];
  std::memcpy(words, pixels, sizeof words);
  return ((words[0] | words[1] | words[2] | words[3]) & kAlphas) != 0;
}

// The first visible column of the row, or `width`.
std::uint32_t first_visible(const std::uint8_t* row, std::uint32_t width) {
  std::uint32_t x = 0;
  while (x + kBlock <= width && !block_visible(row + std::size_t{x} * 4)) x += kBlock;
  while (x < width && !visible(row + std::size_t{x} * 4)) ++x;
  return x;
}

// One past the last visible column of the row, looked for down to `floor`, where a visible pixel is
// known to be.
std::uint32_t end_visible(const std::uint8_t* row, std::uint32_t width, std::uint32_t floor) {
  std::uint32_t end = width;
  while (end >= floor + kBlock && !block_visible(row + std::size_t{end - kBlock} * 4)) end -= kBlock;
  while (end > floor && !visible(row + std::size_t{end - 1} * 4)) --end;
  return end;
}

}  // namespace

DrawnArea::DrawnArea(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height)
    : pixels_(rgba.data()),
      bytes_(rgba.size()),
      width_(width),
      height_(height),
      first_(height, kUnread),
      end_(height, 0) {}

void DrawnArea::read_rows(std::uint32_t first, std::uint32_t end) {
  const std::size_t row_bytes = std::size_t{width_} * 4;
  // A buffer too short for the picture is read only as far as it holds whole rows.
  const std::uint32_t held =
      row_bytes == 0 ? height_
                     : static_cast<std::uint32_t>(std::min<std::size_t>(height_, bytes_ / row_bytes));
  end = std::min(end, held);
  for (std::uint32_t y = first; y < end; ++y) {
    const std::uint8_t* row = pixels_ + y * row_bytes;
    const std::uint32_t left = first_visible(row, width_);
    end_[y] = left == width_ ? 0 : end_visible(row, width_, left);
    first_[y] = left;
  }
}

void DrawnArea::read_rows_as_finished(
    const std::function<void(std::uint32_t first, std::uint32_t end)>& finish) {
  // Bands of a page-sized picture's rows that stay within a core's own cache.
  constexpr std::uint32_t kBandRows = 64;
  tbb::parallel_for(
      tbb::blocked_range<std::uint32_t>(0, height_, kBandRows),
      [&](const tbb::blocked_range<std::uint32_t>& band) {
        finish(band.begin(), band.end());
        read_rows(band.begin(), band.end());
      },
      tbb::simple_partitioner{});
}

bool DrawnArea::covers(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) const {
  return rgba.data() == pixels_ && rgba.size() == bytes_ && width == width_ && height == height_ &&
         std::ranges::find(first_, kUnread) == first_.end();
}

std::optional<DrawnArea::Box> DrawnArea::box() const {
  std::optional<Box> box;
  for (std::uint32_t y = 0; y < height_; ++y) {
    if (first_[y] == kUnread || end_[y] == 0) continue;
    if (!box) box = Box{first_[y], y, end_[y], y + 1};
    box = Box{std::min(box->x0, first_[y]), box->y0, std::max(box->x1, end_[y]), y + 1};
  }
  return box;
}

}  // namespace lv_pdf
