#pragma once
// Soft shadows: an alpha plane blurred towards a Gaussian, then used to darken the canvas.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pixmap.hpp"

namespace lv_annotate::raster {

// Shadows are at most this dark under an opaque shape: source-over of black at 35 % coverage.
inline constexpr float kShadowStrength = 0.35f;

// Three box blurs approximating a Gaussian of deviation `sigma`, in place; values beyond the plane's
// edges count as 0, so the blur fades out there. Below a deviation of 0.3 nothing changes.
void blur_alpha(std::span<std::uint8_t> plane, std::uint32_t width, std::uint32_t height, double sigma);

// The alpha channel of a pixel map, one byte per pixel.
std::vector<std::uint8_t> alpha_plane(const Pixmap& layer);

// Source-over of black onto one pixel: plane value b darkens it with coverage strength × b.
std::array<std::uint8_t, 4> darkened(std::array<std::uint8_t, 4> pixel, std::uint8_t b, float strength);

// darkened() for one strength, worked out once for every channel value under every plane value: a
// shadow's pixels then cost four look-ups instead of the arithmetic.
struct DarkenTable {
  explicit DarkenTable(float strength);
  std::array<std::uint8_t, 256 * 256> colour;  // [b × 256 + channel value]
  std::array<std::uint8_t, 256 * 256> alpha;
};

// The table of `strength`, shared with later calls for the same strength while it is among the few
// strengths kept.
std::shared_ptr<const DarkenTable> darken_table(float strength);

// darkened() through the plane, which covers `box` of the canvas, at the table's strength.
void darken(Pixmap& canvas, PixelBox box, std::span<const std::uint8_t> plane, const DarkenTable& table);

}  // namespace lv_annotate::raster
