#include "flat_fill.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "bands.hpp"
#include "removal_caveat.hpp"

namespace lv_edit::background {
namespace {

using Colour = std::array<std::uint8_t, 3>;

struct Position {
  std::uint32_t x;
  std::uint32_t y;
};

constexpr std::uint8_t kBackground = 255;
constexpr std::uint64_t kFillTickPixels = std::uint64_t{1} << 20;

// Every border pixel once: the top and bottom rows first, then the two sides of the rows between.
std::vector<Position> border_of(std::uint32_t width, std::uint32_t height) {
  std::vector<Position> border;
  for (std::uint32_t x = 0; x < width; ++x) {
    border.push_back({x, 0});
    if (height > 1) border.push_back({x, height - 1});
  }
  for (std::uint32_t y = 1; y + 1 < height; ++y) {
    border.push_back({0, y});
    if (width > 1) border.push_back({width - 1, y});
  }
  return border;
}

// Per channel, the value at index ⌊count / 2⌋ of the sorted samples: robust against a subject that
// reaches the border here and there.
Colour median_colour(const std::vector<Colour>& samples) {
  Colour median{};
  std::vector<std::uint8_t> channel(samples.size());
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t i = 0; i < samples.size(); ++i) channel[i] = samples[i][c];
    const auto middle = channel.begin() + static_cast<std::ptrdiff_t>(channel.size() / 2);
    std::nth_element(channel.begin(), middle, channel.end());
    median[c] = *middle;
  }
  return median;
}

float distance(const std::uint8_t* rgb, const Colour& from) {
  const float dr = static_cast<float>(int{rgb[0]} - from[0]);
  const float dg = static_cast<float>(int{rgb[1]} - from[1]);
  const float db = static_cast<float>(int{rgb[2]} - from[2]);
  return std::sqrt((dr * dr + dg * dg) + db * db);
}

// The 90th-percentile border distance: how far the border strays from its own typical colour.
float ninetieth_percentile(std::vector<float> distances) {
  const auto at = distances.begin() + static_cast<std::ptrdiff_t>(9 * distances.size() / 10);
  std::nth_element(distances.begin(), at, distances.end());
  return *at;
}

class SpanFill {
 public:
  SpanFill(const RgbaRaster& picture, Colour background, float tolerance, std::vector<std::uint8_t>& mask)
      : picture_(picture), background_(background), tolerance_(tolerance), mask_(mask) {}

  // Marks every matching pixel joined to a seed through edge-adjacent matching pixels; answers the
  // number marked, or Cancelled at a progress tick.
  std::expected<std::uint64_t, EditError> run(std::vector<Position> seeds, BandProgress& progress) {
    std::uint64_t filled = 0;
    std::uint64_t ticked = 0;
    while (!seeds.empty()) {
      const Position seed = seeds.back();
      seeds.pop_back();
      if (!open(seed.x, seed.y)) continue;
      std::uint32_t left = seed.x;
      std::uint32_t right = seed.x;
      while (left > 0 && open(left - 1, seed.y)) --left;
      while (right + 1 < picture_.width && open(right + 1, seed.y)) ++right;
      const std::size_t row = std::size_t{seed.y} * picture_.width;
      std::fill(mask_.begin() + static_cast<std::ptrdiff_t>(row + left),
                mask_.begin() + static_cast<std::ptrdiff_t>(row + right + 1), kBackground);
      // The row below is pushed last, so it is taken first.
      if (seed.y > 0) push_runs(seeds, seed.y - 1, left, right);
      if (seed.y + 1 < picture_.height) push_runs(seeds, seed.y + 1, left, right);
      filled += right - left + 1;
      if (filled - ticked >= kFillTickPixels) {
        if (auto go_on = progress.tick(filled - ticked, "Finding background"); !go_on)
          return std::unexpected(go_on.error());
        ticked = filled;
      }
    }
    if (auto go_on = progress.tick(filled - ticked, "Finding background"); !go_on)
      return std::unexpected(go_on.error());
    return filled;
  }

 private:
  // Not yet marked, and close enough to the background colour.
  bool open(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = std::size_t{y} * picture_.width + x;
    return mask_[i] == 0 && distance(picture_.rgba.data() + i * 4, background_) <= tolerance_;
  }

  // One seed at the first pixel of every open run of row y between the two columns.
  void push_runs(std::vector<Position>& seeds, std::uint32_t y, std::uint32_t left,
                 std::uint32_t right) const {
    bool in_run = false;
    for (std::uint32_t x = left; x <= right; ++x) {
      const bool now = open(x, y);
      if (now && !in_run) seeds.push_back({x, y});
      in_run = now;
    }
  }

  const RgbaRaster& picture_;
  const Colour background_;
  const float tolerance_;
  std::vector<std::uint8_t>& mask_;
};

// The 1-4-6-4-1 taps of a row or column, the index clamped to the ends.
template <typename At>
unsigned blur5(std::int64_t i, std::int64_t last, At at) {
  auto v = [&](std::int64_t j) { return unsigned{at(std::clamp<std::int64_t>(j, 0, last))}; };
  return (v(i - 2) + 4 * v(i - 1) + 6 * v(i) + 4 * v(i + 1) + v(i + 2)) / 16;
}

// Softens the fill's hard edge: the mask is blurred horizontally into `blurred`, then vertically, and
// alpha is scaled by the share of each pixel that is not background.
std::expected<void, EditError> feather(const std::vector<std::uint8_t>& mask, RgbaRaster& out,
                                       BandProgress& progress) {
  const std::uint32_t width = out.width;
  const std::int64_t last_column = std::int64_t{width} - 1;
  const std::int64_t last_row = std::int64_t{out.height} - 1;
  std::vector<std::uint8_t> blurred(mask.size(), 0);
  auto tick = [&] { return progress.tick(width / 2, "Feathering edge").has_value(); };
  const bool across = parallel_bands(out.height, [&](std::size_t y) {
    const std::uint8_t* row = mask.data() + y * width;
    for (std::int64_t x = 0; x <= last_column; ++x)
      blurred[y * width + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(blur5(x, last_column, [row](std::int64_t j) { return row[j]; }));
    return tick();
  });
  if (!across) return std::unexpected(EditError::cancelled());
  const bool down = parallel_bands(out.height, [&](std::size_t y) {
    for (std::size_t x = 0; x < width; ++x) {
      const unsigned b = blur5(static_cast<std::int64_t>(y), last_row, [&](std::int64_t j) {
        return blurred[static_cast<std::size_t>(j) * width + x];
      });
      std::uint8_t& alpha = out.rgba[(y * width + x) * 4 + 3];
      alpha = static_cast<std::uint8_t>((alpha * (255 - b) + 127) / 255);
    }
    return tick();
  });
  if (!down) return std::unexpected(EditError::cancelled());
  return {};
}

std::vector<std::string> notes_for(Colour background, float tolerance, float p90, double removed) {
  std::vector<std::string> notes{
      fmt::format("Background removed by border flood fill (flat), colour rgb({}, {}, {}), tolerance {:.0f}.",
                  background[0], background[1], background[2], tolerance)};
  if (p90 > 24.0f) notes.emplace_back("Caveat: the border is not uniform; the result may be rough.");
  add_removal_caveat(notes, removed);
  return notes;
}

}  // namespace

EditResult by_flat_fill(const RgbaRaster& picture, const EditContext& context) {
  const std::uint64_t n = picture.pixel_count();
  if (n == 0) return std::unexpected(EditError::invalid("image is empty"));

  const std::vector<Position> border = border_of(picture.width, picture.height);
  std::vector<Colour> samples;
  samples.reserve(border.size());
  for (const Position& p : border) {
    const std::uint8_t* rgb = picture.rgba.data() + (std::size_t{p.y} * picture.width + p.x) * 4;
    samples.push_back({rgb[0], rgb[1], rgb[2]});
  }
  const Colour background = median_colour(samples);
  std::vector<float> distances;
  distances.reserve(samples.size());
  for (const Colour& s : samples) distances.push_back(distance(s.data(), background));
  const float p90 = ninetieth_percentile(std::move(distances));
  const float tolerance = std::min(64.0f, std::max(16.0f, 1.5f * p90 + 12.0f));

  std::vector<std::uint8_t> mask(n, 0);
  BandProgress progress(context, 2 * n);
  auto filled = SpanFill(picture, background, tolerance, mask).run(border, progress);
  if (!filled) return std::unexpected(filled.error());
  if (context.cancelled()) return std::unexpected(EditError::cancelled());

  RgbaRaster out = picture;
  if (*filled != 0) {
    if (auto done = feather(mask, out, progress); !done) return std::unexpected(done.error());
  }
  const double removed = static_cast<double>(*filled) / static_cast<double>(n);
  return EditOutput{std::move(out), notes_for(background, tolerance, p90, removed)};
}

}  // namespace lv_edit::background
