#include "lv_edit/resize.hpp"

#include <fmt/format.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstddef>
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

// Filters output rows [first, end): each source row under the band's windows is premultiplied and
// filtered across once, then added into every band row that draws on it.
class BandRenderer {
 public:
  BandRenderer(const RgbaRaster& source, RgbaRaster& out, const Axis& columns, const Axis& rows)
      : source_(source), out_(out), columns_(columns), rows_(rows) {}

  void render(std::uint32_t first, std::uint32_t end) const {
    const std::uint32_t band_rows = end - first;
    const std::size_t out_stride = std::size_t{out_.width} * 4;
    const std::int64_t source_height = source_.height;
    std::vector<float> accumulator(band_rows * out_stride, 0.0f);
    std::vector<float> premultiplied(std::size_t{source_.width} * 4);
    std::vector<float> filtered(out_stride);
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
      resample::premultiply_row(source_.rgba.data() + static_cast<std::size_t>(r) * source_.width * 4,
                                source_.width, premultiplied.data());
      filter_across(premultiplied.data(), filtered.data());
      for (std::uint32_t k = 0; k < band_rows; ++k) {
        if (row_weights[k] == 0.0f) continue;
        float* into = accumulator.data() + k * out_stride;
        for (std::size_t i = 0; i < out_stride; ++i) into[i] += filtered[i] * row_weights[k];
      }
    }
    for (std::uint32_t k = 0; k < band_rows; ++k) {
      const float* from = accumulator.data() + k * out_stride;
      std::uint8_t* to = out_.rgba.data() + (first + k) * out_stride;
      for (std::uint32_t x = 0; x < out_.width; ++x, from += 4, to += 4)
        resample::store_straight(from[0], from[1], from[2], from[3], to);
    }
  }

 private:
  void filter_across(const float* row, float* out) const {
    const std::int64_t last = std::int64_t{source_.width} - 1;
    for (std::uint32_t x = 0; x < out_.width; ++x, out += 4) {
      float sum[4] = {0, 0, 0, 0};
      const float* weights = columns_.weights.data() + columns_.offsets[x];
      for (std::size_t t = 0; t < columns_.tap_count(x); ++t) {
        const float* p =
            row + std::clamp<std::int64_t>(columns_.starts[x] + static_cast<std::int64_t>(t), 0, last) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += weights[t] * p[c];
      }
      std::copy(sum, sum + 4, out);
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
  RgbaRaster out = raster::blank(width, height);
  const BandRenderer renderer(picture, out, columns, rows);
  auto done = run_bands(context, height, rows_per_band(height), "Resize",
                        [&](std::uint32_t first, std::uint32_t end) { renderer.render(first, end); });
  if (!done) return std::unexpected(done.error());
  return EditOutput{
      std::move(out),
      {fmt::format("Resized {}x{} to {}x{} with Lanczos.", picture.width, picture.height, width, height)}};
}

}  // namespace lv_edit::resize
