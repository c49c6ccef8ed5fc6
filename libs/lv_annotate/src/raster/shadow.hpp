#pragma once
// Soft shadows: an alpha plane blurred towards a Gaussian, then used to darken the canvas.

#include <cstdint>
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

// Source-over of black through the plane, which covers `box` of the canvas: a plane value b darkens
// its pixel with coverage strength × b.
void darken(Pixmap& canvas, PixelBox box, std::span<const std::uint8_t> plane, float strength);

}  // namespace lv_annotate::raster
