#include "lv_edit/resize.hpp"

#include <fmt/format.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "resample.hpp"
#include "resize_axis.hpp"

namespace lv_edit::resize {
namespace {

// At least four bands per worker keep the workers evenly loaded; at most 64 rows keep a band's buffers small.
std::uint32_t rows_per_band(std::uint32_t target_height) {
  const auto workers = static_cast<std::uint32_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
  const std::uint64_t per_round = std::uint64_t{4} * workers;
  return static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>((target_height + per_round - 1) / per_round, 1, 64));
}

// Four floats that the compiler keeps in one vector register: the premultiplied R, G, B and A of a
// pixel. Each lane sees the same multiplications and additions, in the same order, as a plain float
// would, so the results are those of the scalar sums bit for bit.
using Pixel = float __attribute__((vector_size(16)));

Pixel load(const float* from) {
  Pixel p;
  std::memcpy(&p, from, sizeof p);
  return p;
}

void store(const Pixel& p, float* to) { std::memcpy(to, &p, sizeof p); }

// A band is rendered in strips of output columns narrow enough that the strip's accumulator (band rows ×
// strip width pixels) stays in the core's own cache while every source row under the band is added in.
std::uint32_t columns_per_strip(std::uint32_t band_rows) {
  constexpr std::uint32_t cached_pixels = 256 * 1024 / sizeof(Pixel);
  return std::max<std::uint32_t>(64, cached_pixels / band_rows);
}

// Filters output rows [first, end): each source row under the band's windows is premultiplied and
// filtered across once per strip, then added into every band row that draws on it.
class BandRenderer {
 public:
  BandRenderer(const RgbaRaster& source, RgbaRaster& out, const Axis& columns, const Axis& rows)
      : source_(source), out_(out), columns_(columns), rows_(rows) {}

  void render(std::uint32_t first, std::uint32_t end) const {
    const std::uint32_t strip = columns_per_strip(end - first);
    for (std::uint32_t left = 0; left < out_.width; left += strip) {
      render_strip(first, end, left, std::min(out_.width, left + strip));
    }
  }

 private:
  // Output columns [left, right) of the band's rows [first, end).
  void render_strip(std::uint32_t first, std::uint32_t end, std::uint32_t left, std::uint32_t right) const {
    const std::uint32_t band_rows = end - first;
    const std::size_t strip_stride = std::size_t{right - left} * 4;
    const std::int64_t source_height = source_.height;
    // The windows move right with the output column, so the strip reads source columns from the first
    // tap of its first column to the last tap of its last.
    const std::int64_t last_column = std::int64_t{source_.width} - 1;
    const std::int64_t read_from = std::clamp<std::int64_t>(columns_.starts[left], 0, last_column);
    const std::int64_t read_to = std::clamp<std::int64_t>(
        columns_.starts[right - 1] + static_cast<std::int64_t>(columns_.tap_count(right - 1)) - 1, 0,
        last_column);
    std::vector<float> accumulator(band_rows * strip_stride, 0.0f);
    std::vector<float> premultiplied(static_cast<std::size_t>(read_to - read_from + 1) * 4);
    std::vector<float> filtered(strip_stride);
    std::vector<float> row_weights(band_rows);

    std::int64_t lowest = source_height - 1;
    std::int64_t highest = 0;
    for (std::uint32_t y = first; y < end; ++y) {
      const std::int64_t start = rows_.starts[y];
      lowest = std::min(lowest, std::clamp<std::int64_t>(start, 0, source_height - 1));
      highest = std::max(
          highest, std::clamp<std::int64_t>(start + static_cast<std::int64_t>(rows_.tap_count(y)) - 1, 0,
                                            source_height - 1));
    }
    for (std::int64_t r = lowest; r <= highest; ++r) {
      bool used = false;
      for (std::uint32_t k = 0; k < band_rows; ++k) {
        row_weights[k] = row_weight(rows_, first + k, r, source_height);
        used = used || row_weights[k] != 0.0f;
      }
      if (!used) continue;
      resample::premultiply_row(
          source_.rgba.data() +
              (static_cast<std::size_t>(r) * source_.width + static_cast<std::size_t>(read_from)) * 4,
          static_cast<std::uint32_t>(read_to - read_from + 1), premultiplied.data());
      filter_across(premultiplied.data(), read_from, left, right, filtered.data());
      for (std::uint32_t k = 0; k < band_rows; ++k) {
        if (row_weights[k] == 0.0f) continue;
        float* into = accumulator.data() + k * strip_stride;
        for (std::size_t i = 0; i < strip_stride; i += 4)
          store(load(into + i) + load(filtered.data() + i) * row_weights[k], into + i);
      }
    }
    for (std::uint32_t k = 0; k < band_rows; ++k) {
      const float* from = accumulator.data() + k * strip_stride;
      std::uint8_t* to = out_.rgba.data() + ((first + k) * std::size_t{out_.width} + left) * 4;
      for (std::uint32_t x = left; x < right; ++x, from += 4, to += 4)
        resample::store_straight(from[0], from[1], from[2], from[3], to);
    }
  }

  // `row` holds source columns from `read_from` on. Columns whose taps all lie inside the source read
  // straight along; those at the edges clamp each tap to the edge pixel.
  void filter_across(const float* row, std::int64_t read_from, std::uint32_t left, std::uint32_t right,
                     float* out) const {
    const std::int64_t width = source_.width;
    for (std::uint32_t x = left; x < right; ++x, out += 4) {
      const float* weights = columns_.weights.data() + columns_.offsets[x];
      const std::int64_t start = columns_.starts[x];
      const auto taps = static_cast<std::int64_t>(columns_.tap_count(x));
      Pixel sum = {0, 0, 0, 0};
      if (start >= 0 && start + taps <= width) {
        const float* p = row + (start - read_from) * 4;
        for (std::int64_t t = 0; t < taps; ++t) sum += weights[t] * load(p + t * 4);
      } else {
        for (std::int64_t t = 0; t < taps; ++t)
          sum += weights[t] * load(row + (std::clamp<std::int64_t>(start + t, 0, width - 1) - read_from) * 4);
      }
      store(sum, out);
    }
  }

  const RgbaRaster& source_;
  RgbaRaster& out_;
  const Axis& columns_;
  const Axis& rows_;
};

}  // namespace

EditResult resize(const RgbaRaster& picture, std::uint32_t width, std::uint32_t height, std::uint64_t limit,
                  const EditContext& context) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    return std::unexpected(EditError::invalid(
        fmt::format("size must be between 1 and {} px per side (got {}x{})", kMaxSide, width, height)));
  }
  if (auto fits = check_pixel_limit(width, height, limit); !fits) return std::unexpected(fits.error());
  if (width == picture.width && height == picture.height) return EditOutput{picture, {}};
  if (picture.width == 0 || picture.height == 0) return std::unexpected(EditError::invalid("image is empty"));

  const Axis columns(picture.width, width);
  const Axis rows(picture.height, height);
  RgbaRaster out = blank_result(context, width, height, "Resize");
  const BandRenderer renderer(picture, out, columns, rows);
  auto done = run_bands(context, height, rows_per_band(height), "Resize",
                        [&](std::uint32_t first, std::uint32_t end) { renderer.render(first, end); });
  if (!done) return std::unexpected(done.error());
  return EditOutput{
      std::move(out),
      {fmt::format("Resized {}x{} to {}x{} with Lanczos.", picture.width, picture.height, width, height)}};
}

}  // namespace lv_edit::resize
