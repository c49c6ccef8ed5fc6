/*
 * Enlarges a picture 2 or 4 times with a separable Lanczos filter, then sharpens its colour.
 * upscale checks the request and builds one phase table per axis, and run_bands has BandRenderer
 * fill the output band by band. Within a band, source rows are premultiplied and filtered across,
 * the results are combined down the columns, and the sharpened pixels are stored with straight
 * alpha. Bands share the source and the tables read-only, and a band writes just its own output
 * rows.
 */
#include "lv_edit/upscale.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "resample.hpp"

namespace lv_edit::upscale {
namespace {

constexpr std::uint32_t kBandRows = 16;
constexpr std::uint64_t kMaxSide = 65536;
constexpr int kTaps = 6;
constexpr float kSharpen = 0.45f;

// The phase table of one axis: six taps per output index, starting two pixels left of the source pixel
// at or before its centre. A whole factor makes the table repeat with the factor's period.
struct Taps {
  // Fills both vectors in step: output index i has its first source index in starts[i] and its
  // weights from weights[i * kTaps] on. Starts may lie outside the source, since the renderer
  // clamps them when it reads.
  Taps(std::uint32_t source_length, std::uint32_t factor) {
    const std::size_t count = std::size_t{source_length} * factor;
    starts.reserve(count);
    weights.reserve(count * kTaps);
    for (std::size_t i = 0; i < count; ++i) {
      // Maps pixel centres, not corners, so the enlarged picture does not shift. With factor 2,
      // output 0 falls at -0.25, giving m = -1 and taps -3 to 2; output 1 falls at 0.25, giving m
      // = 0 and taps -2 to 3.
      const float centre = (static_cast<float>(i) + 0.5f) / static_cast<float>(factor) - 0.5f;
      // Sides are at most 65536 here, so the centre is small and finite.
      const auto m = static_cast<std::int32_t>(std::floor(centre));
      starts.push_back(m - 2);
      float w[kTaps];
      float sum = 0;
      for (int k = 0; k < kTaps; ++k) {
        w[k] = resample::lanczos3(std::abs(centre - static_cast<float>(m + k - 2)));
        sum += w[k];
      }
      // Six sampled Lanczos weights do not add up to exactly 1. Dividing by their sum keeps a flat
      // area at its own value instead of giving it a faint periodic ripple.
      for (float weight : w) weights.push_back(weight / sum);
    }
  }

  std::vector<std::int32_t> starts;
  std::vector<float> weights;  // kTaps per output index
};

// Holds references, so the source, the output and both tables must outlive it. render is const and
// keeps its buffers local, which lets one renderer serve several bands at once.
class BandRenderer {
 public:
  BandRenderer(const RgbaRaster& source, RgbaRaster& out, const Taps& columns, const Taps& rows)
      : source_(source), out_(out), columns_(columns), rows_(rows) {}

  // Output rows [first, end), with one margin row above and below where the picture has them: the
  // sharpening needs the neighbours, and computing them here keeps bands from reading each other.
  void render(std::uint32_t first, std::uint32_t end) const {
    const std::uint32_t top = first == 0 ? 0 : first - 1;
    const std::uint32_t bottom = end < out_.height ? end + 1 : end;  // one past the last computed row
    const std::size_t stride = std::size_t{out_.width} * 4;
    const std::int64_t last_row = std::int64_t{source_.height} - 1;
    // Rows beyond the picture repeat its edge row.
    const auto source_row = [last_row](std::int64_t r) { return std::clamp<std::int64_t>(r, 0, last_row); };

    // Finds the source rows this band needs, so that no others are filtered. With factor 2 and
    // output rows 16 to 31, the margins make it 15 to 32, whose taps run from source row 5 to 18
    // in a picture tall enough.
    std::int64_t lowest = last_row;
    std::int64_t highest = 0;
    for (std::uint32_t y = top; y < bottom; ++y) {
      lowest = std::min(lowest, source_row(rows_.starts[y]));
      highest = std::max(highest, source_row(std::int64_t{rows_.starts[y]} + kTaps - 1));
    }
    std::vector<float> filtered(static_cast<std::size_t>(highest - lowest + 1) * stride);
    std::vector<float> premultiplied(std::size_t{source_.width} * 4);
    for (std::int64_t r = lowest; r <= highest; ++r) {
      // Filtering premultiplied colour weights it by its alpha, so the hidden colour of
      // transparent pixels does not bleed into visible edges.
      resample::premultiply_row(source_.rgba.data() + static_cast<std::size_t>(r) * source_.width * 4,
                                source_.width, premultiplied.data());
      filter_across(premultiplied.data(), filtered.data() + static_cast<std::size_t>(r - lowest) * stride);
    }

    std::vector<float> interpolated((bottom - top) * stride, 0.0f);
    for (std::uint32_t y = top; y < bottom; ++y) {
      float* into = interpolated.data() + (y - top) * stride;
      const float* weights = rows_.weights.data() + std::size_t{y} * kTaps;
      for (int k = 0; k < kTaps; ++k) {
        // The same clamp as in the search for lowest and highest, so the difference stays inside
        // filtered; changing one without the other would read out of bounds.
        const float* from =
            filtered.data() + static_cast<std::size_t>(source_row(rows_.starts[y] + k) - lowest) * stride;
        for (std::size_t i = 0; i < stride; ++i) into[i] += from[i] * weights[k];
      }
    }

    for (std::uint32_t y = first; y < end; ++y) {
      const float* row = interpolated.data() + (y - top) * stride;
      // At the picture's first and last row the row stands in for its missing neighbour. Elsewhere
      // the margin row exists, even at the edge of a band.
      const float* above = y == 0 ? row : row - stride;
      const float* below = y + 1 == out_.height ? row : row + stride;
      std::uint8_t* to = out_.rgba.data() + y * stride;
      for (std::uint32_t x = 0; x < out_.width; ++x)
        sharpen_pixel(above, row, below, x, to + std::size_t{x} * 4);
    }
  }

 private:
  // Filters one premultiplied source row to the output width, four floats per pixel. Columns
  // outside the row repeat its first or last pixel.
  void filter_across(const float* row, float* out) const {
    const std::int64_t last = std::int64_t{source_.width} - 1;
    for (std::uint32_t x = 0; x < out_.width; ++x, out += 4) {
      const float* weights = columns_.weights.data() + std::size_t{x} * kTaps;
      float sum[4] = {0, 0, 0, 0};
      for (int k = 0; k < kTaps; ++k) {
        const float* p = row + std::clamp<std::int64_t>(columns_.starts[x] + k, 0, last) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += weights[k] * p[c];
      }
      std::copy(sum, sum + 4, out);
    }
  }

  // An unsharp mask of amount 0.45 against the 1 2 1 / 2 4 2 / 1 2 1 blur, on colour only: sharpening
  // alpha would make halos around cut-outs.
  void sharpen_pixel(const float* above, const float* row, const float* below, std::uint32_t x,
                     std::uint8_t* out) const {
    const std::size_t here = std::size_t{x} * 4;
    const std::size_t left = x == 0 ? here : here - 4;
    const std::size_t right = x + 1 == out_.width ? here : here + 4;
    float colour[3];
    for (int c = 0; c < 3; ++c) {
      const float centre = row[here + c];
      // The sums build the blur times 16: a counts twice, giving the middle row 2 4 2, and the
      // rows above and below add 1 2 1.
      const float a = ((2 * centre) + row[left + c]) + row[right + c];
      const float b = ((2 * above[here + c]) + above[left + c]) + above[right + c];
      const float s = ((2 * a) + b) + below[left + c];
      const float blur_sum = ((2 * below[here + c]) + s) + below[right + c];
      // -0.0625 is -1/16, so the bracket is the centre minus its blur. A flat area gives 0 and
      // stays as it is; a centre of 1 among zeros has a blur of 0.25 and becomes 1 + 0.75 * 0.45 =
      // 1.3375, beyond the input range.
      colour[c] = centre + ((blur_sum * -0.0625f) + centre) * kSharpen;
    }
    resample::store_straight(colour[0], colour[1], colour[2], row[here + 3], out);
  }

  const RgbaRaster& source_;
  RgbaRaster& out_;
  const Taps& columns_;
  const Taps& rows_;
};

}  // namespace

EditResult upscale(const RgbaRaster& picture, std::uint32_t factor, std::uint64_t limit,
                   const EditContext& context) {
  if (factor != 2 && factor != 4)
    return std::unexpected(EditError::invalid(fmt::format("upscale factor must be 2 or 4 (got {})", factor)));
  // Computed in 64 bits, since four times a 32-bit side can overflow. The side check below also
  // makes the later casts to 32 bits lossless.
  const std::uint64_t width = std::uint64_t{factor} * picture.width;
  const std::uint64_t height = std::uint64_t{factor} * picture.height;
  if (std::max(width, height) > kMaxSide) return std::unexpected(EditError::too_large(width, height, limit));
  if (auto fits = check_pixel_limit(width, height, limit); !fits) return std::unexpected(fits.error());
  // An empty picture must stop here: the renderer would clamp rows and columns to a last index of
  // -1.
  if (width == 0 || height == 0) return std::unexpected(EditError::invalid("image is empty"));

  const Taps columns(picture.width, factor);
  const Taps rows(picture.height, factor);
  RgbaRaster out =
      blank_result(context, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), "Upscale");
  const BandRenderer renderer(picture, out, columns, rows);
  // run_bands has to finish before out is moved from, because the renderer writes through its
  // reference to it.
  auto done = run_bands(context, out.height, kBandRows, "Upscale",
                        [&](std::uint32_t first, std::uint32_t end) { renderer.render(first, end); });
  if (!done) return std::unexpected(done.error());
  return EditOutput{std::move(out), {fmt::format("Upscaled {}x with Lanczos (not ML).", factor)}};
}

}  // namespace lv_edit::upscale
