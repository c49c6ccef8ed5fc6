/*
 * Shrinks a picture to the grey grid that edge detection works on. The grid's size is fixed first,
 * then the source columns and rows to sample are listed once for the whole picture, and rows are
 * averaged in parallel from those shared lists. Each task writes its own rows, so no locking is
 * needed.
 */
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "document_detection.hpp"

namespace lv_edit::detect {
namespace {

constexpr double kLongestGridSide = 1024;
constexpr std::uint32_t kMostSamples = 4;

// Rounds up and gives at least 1, so a very thin picture keeps a row or column: 10000 by 3 becomes
// 1024 by 1.
std::uint32_t grid_side(double side) {
  const double whole = std::ceil(side);
  if (!(whole >= 1)) return 1;
  if (whole >= double(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(whole);
}

std::uint32_t samples_for(double factor) {
  return static_cast<std::uint32_t>(std::clamp(std::ceil(factor), 1.0, double(kMostSamples)));
}

// For each grid position, the source positions it samples.
std::vector<std::uint32_t> sample_positions(std::uint32_t grid, double factor, std::uint32_t count,
                                            std::uint32_t source) {
  std::vector<std::uint32_t> positions;
  positions.reserve(std::size_t{grid} * count);
  for (std::uint32_t g = 0; g < grid; ++g) {
    for (std::uint32_t k = 0; k < count; ++k) {
      // Samples sit at the middle of equal slices of the grid pixel's span: with factor 2 and two
      // samples, grid position 1 takes source positions 2 and 3.
      const double at = std::floor(g * factor + (k + 0.5) * factor / count);
      positions.push_back(std::min(static_cast<std::uint32_t>(at), source - 1));
    }
  }
  return positions;
}

}  // namespace

GrayGrid downscale_gray(const RgbaRaster& picture) {
  const std::uint32_t W = picture.width, H = picture.height;
  // For 4000 by 3000 the scale is 3.90625 and the grid 1024 by 768; the lower bound of 1 prevents
  // enlarging.
  const double scale = std::max(std::max(W, H) * (1.0 / kLongestGridSide), 1.0);
  GrayGrid grid;
  grid.width = grid_side(W / scale);
  grid.height = grid_side(H / scale);
  // Taken from the rounded grid size rather than from the scale, so the grid spans the picture
  // exactly.
  grid.fx = double(W) / grid.width;
  grid.fy = double(H) / grid.height;
  grid.pixels.assign(std::size_t{grid.width} * grid.height, 0);
  // An empty picture ends here with a single black grid pixel; further on, the last source
  // position would wrap below 0.
  if (W == 0 || H == 0) return grid;

  const std::uint32_t nx = samples_for(grid.fx), ny = samples_for(grid.fy);
  const std::vector<std::uint32_t> xs = sample_positions(grid.width, grid.fx, nx, W);
  const std::vector<std::uint32_t> ys = sample_positions(grid.height, grid.fy, ny, H);
  const std::uint8_t* rgba = picture.rgba.data();
  std::uint8_t* out = grid.pixels.data();
  const std::uint32_t width = grid.width;
  tbb::parallel_for(
      tbb::blocked_range<std::uint32_t>(0, grid.height), [&](const tbb::blocked_range<std::uint32_t>& rows) {
        for (std::uint32_t gy = rows.begin(); gy != rows.end(); ++gy) {
          for (std::uint32_t gx = 0; gx < width; ++gx) {
            std::uint32_t sum = 0;
            for (std::uint32_t i = 0; i < ny; ++i) {
              const std::uint8_t* row = rgba + std::size_t{ys[std::size_t{gy} * ny + i]} * W * 4;
              for (std::uint32_t k = 0; k < nx; ++k) {
                const std::uint8_t* p = row + std::size_t{xs[std::size_t{gx} * nx + k]} * 4;
                // The weights sum to 256, so white stays 255. Alpha is ignored, and up to 16
                // samples sum to at most 4080.
                sum += (77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8;
              }
            }
            out[std::size_t{gy} * width + gx] = static_cast<std::uint8_t>(sum / (nx * ny));
          }
        }
      });
  return grid;
}

}  // namespace lv_edit::detect
