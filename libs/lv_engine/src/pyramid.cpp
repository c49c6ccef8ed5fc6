#include "lv_engine/pyramid.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>

#include "lv_base/large_buffer.hpp"

namespace lv_engine {
namespace {

std::uint32_t tiles_for(std::uint32_t side) { return (side + tile_size - 1) / tile_size; }

// The mean of one window of n source pixels (1, 2 or 4 at odd edges). Colours are averaged weighted
// by alpha, so fully transparent pixels (whatever colour they carry) add nothing; alpha is the plain
// mean. Both round to nearest, halves up. With every pixel opaque the weighted mean reduces exactly to
// the plain one, (sum + n/2) / n, which saves the divisions on the common case of photos.
template <std::uint32_t n>
void write_mean(const std::uint8_t* const (&pixels)[n], std::uint8_t* out) {
  std::uint32_t a = 0;
  for (const std::uint8_t* p : pixels) a += p[3];
  if (a == 0) return;  // the buffer starts zeroed: transparent black
  if (a == 255 * n) {
    for (int c = 0; c < 3; ++c) {
      std::uint32_t sum = n / 2;
      for (const std::uint8_t* p : pixels) sum += p[c];
      out[c] = static_cast<std::uint8_t>(sum / n);
    }
    out[3] = 255;
    return;
  }
  for (int c = 0; c < 3; ++c) {
    std::uint32_t sum = a / 2;
    for (const std::uint8_t* p : pixels) sum += std::uint32_t{p[c]} * p[3];
    out[c] = static_cast<std::uint8_t>(sum / a);
  }
  out[3] = static_cast<std::uint8_t>((a + n / 2) / n);
}

bool opaque(const std::uint8_t* row, std::uint32_t width) {
  std::uint8_t all = 255;
  for (std::uint32_t x = 0; x < width; ++x) all &= row[std::size_t{x} * 4 + 3];
  return all == 255;
}

// The plain mean of each 2x2 window of two opaque rows: the same bytes write_mean<4> gives them, in a
// loop without branches that the compiler turns into vector code.
void mean_of_opaque_rows(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
                         std::uint32_t pairs, std::uint8_t* __restrict out) {
  for (std::size_t x = 0; x < pairs; ++x) {
    for (std::size_t c = 0; c < 4; ++c) {
      const unsigned sum = top[x * 8 + c] + top[x * 8 + 4 + c] + bottom[x * 8 + c] + bottom[x * 8 + 4 + c];
      out[x * 4 + c] = static_cast<std::uint8_t>((sum + 2) >> 2);
    }
  }
}

// One output row of the next level: it reads at most two source rows and writes only its own bytes.
void downsample_row(const Raster& src, Raster& dst, std::uint32_t y) {
  const std::size_t stride = std::size_t{src.width} * 4;
  const std::uint8_t* top = src.rgba.data() + std::size_t{2} * y * stride;
  const std::uint8_t* bottom = 2 * y + 1 < src.height ? top + stride : nullptr;
  std::uint8_t* out = dst.rgba.data() + std::size_t{y} * dst.width * 4;
  const std::uint32_t pairs = src.width / 2;
  std::uint32_t x = 0;
  // Photos are opaque throughout: their windows need no weighting by alpha.
  if (bottom != nullptr && opaque(top, src.width) && opaque(bottom, src.width)) {
    mean_of_opaque_rows(top, bottom, pairs, out);
    x = pairs, top += std::size_t{pairs} * 8, bottom += std::size_t{pairs} * 8, out += std::size_t{pairs} * 4;
  }
  for (; x < pairs; ++x, top += 8, out += 4) {
    if (bottom != nullptr) {
      write_mean<4>({top, top + 4, bottom, bottom + 4}, out);
      bottom += 8;
    } else {
      write_mean<2>({top, top + 4}, out);
    }
  }
  if (src.width % 2 == 0) return;
  if (bottom != nullptr) {
    write_mean<2>({top, bottom}, out);
  } else {
    write_mean<1>({top}, out);
  }
}

Raster half_level(const Raster& src) {
  Raster dst;
  dst.width = src.width - src.width / 2;
  dst.height = src.height - src.height / 2;
  // A fresh buffer of megabytes faulted in page by page cost a 24-megapixel picture's pyramid more
  // than its means.
  dst.rgba = lv_base::zeroed_buffer(dst.pixel_count() * 4);
  tbb::parallel_for(std::uint32_t{0}, dst.height, [&](std::uint32_t y) { downsample_row(src, dst, y); });
  return dst;
}

}  // namespace

std::vector<LevelInfo> Pyramid::plan(std::uint32_t width, std::uint32_t height) {
  std::vector<LevelInfo> infos{{width, height, tiles_for(width), tiles_for(height)}};
  while (width > tile_size || height > tile_size) {
    width -= width / 2;
    height -= height / 2;
    infos.push_back({width, height, tiles_for(width), tiles_for(height)});
  }
  return infos;
}

Pyramid Pyramid::build(Raster picture) {
  Pyramid pyramid;
  pyramid.infos_ = plan(picture.width, picture.height);
  pyramid.levels_.reserve(pyramid.infos_.size());
  pyramid.levels_.push_back(std::move(picture));
  while (pyramid.levels_.size() < pyramid.infos_.size()) {
    Raster next = half_level(pyramid.levels_.back());
    pyramid.levels_.push_back(std::move(next));
  }
  return pyramid;
}

std::optional<std::vector<std::uint8_t>> Pyramid::tile_rgba(std::size_t level, std::uint32_t col,
                                                            std::uint32_t row) const {
  if (level >= levels_.size()) return std::nullopt;
  const LevelInfo& info = infos_[level];
  if (col >= info.cols || row >= info.rows) return std::nullopt;
  const Raster& source = levels_[level];
  const std::uint32_t x = col * tile_size;
  const std::uint32_t y = row * tile_size;
  const std::size_t width = std::min(tile_size, info.width - x);
  const std::uint32_t height = std::min(tile_size, info.height - y);
  const std::size_t row_bytes = width * 4;
  const std::size_t stride = std::size_t{info.width} * 4;
  if ((std::size_t{y} + height) * stride > source.rgba.size()) return std::nullopt;
  std::vector<std::uint8_t> tile(row_bytes * height);
  for (std::uint32_t r = 0; r < height; ++r) {
    const std::uint8_t* from = source.rgba.data() + (std::size_t{y} + r) * stride + std::size_t{x} * 4;
    std::copy_n(from, row_bytes, tile.data() + r * row_bytes);
  }
  return tile;
}

std::uint64_t Pyramid::memory_bytes() const {
  std::uint64_t total = 0;
  for (const Raster& level : levels_) total += level.rgba.size();
  return total;
}

}  // namespace lv_engine
