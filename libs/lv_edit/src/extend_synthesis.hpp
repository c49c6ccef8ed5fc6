#pragma once
// The steps of the canvas extension, coarse to fine over a pyramid of halved levels.

#include <array>
#include <cstdint>
#include <expected>
#include <vector>

#include "lv_edit/context.hpp"
#include "lv_edit/raster.hpp"
#include "patchmatch.hpp"

namespace lv_edit::extend {

// The full-size level first, then each halving (every number rounded up) until a canvas fits in 64 × 64
// or the source would become narrower than 3 pixels.
std::vector<patchmatch::Geom> levels(const patchmatch::Geom& full_size);

// How hard a level works: larger levels take fewer passes and vote over fewer neighbours.
struct LevelSettings {
  std::uint32_t patch_radius;
  std::uint32_t passes;
  std::uint32_t vote_radius;
  std::uint32_t search_radius;
  friend bool operator==(const LevelSettings&, const LevelSettings&) = default;
};
LevelSettings settings_for(const patchmatch::Geom& level);

// The picture halved, rounding the size up: each pixel the rounded mean of the 4, 2 or 1 pixels under it.
RgbaRaster downsample(const RgbaRaster& picture);

// The full-size canvas, premultiplied when the picture is not opaque; Cancelled when the flag is set
// during a pass or a vote.
std::expected<RgbaRaster, EditError> synthesize(const RgbaRaster& picture, const patchmatch::Geom& full_size,
                                                bool opaque, const EditContext& context);

// Softens the step between the source and the synthesised pixels within 8 pixels of the source: each
// side's seam difference, smoothed along the seam, is added with a weight falling from 1 to 1/8.
void feather_seam(RgbaRaster& canvas, const RgbaRaster& source, const patchmatch::Geom& geom);

// Each entry the mean of the 9 entries around it, indices clamped to the ends.
std::vector<std::array<float, 4>> smooth(const std::vector<std::array<float, 4>>& profile);

}  // namespace lv_edit::extend
