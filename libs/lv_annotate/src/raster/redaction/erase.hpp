#pragma once
// The building blocks of the erase method: colour samples of the premultiplied working copy, taken
// in single precision, and the Coons patch that blends four borders into a fill.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "../pixmap.hpp"

namespace lv_annotate::raster {

// Red, green, blue, alpha of a premultiplied pixel, 0 to 255.
using Sample = std::array<float, 4>;
using Side = std::vector<Sample>;

inline constexpr Sample kNeutralGrey{128, 128, 128, 255};

Sample read_px(const Pixmap& picture, std::uint32_t x, std::uint32_t y);
Sample mix(const Sample& a, const Sample& b, float t);
// Each entry becomes the mean of those within max(n / 12, 1) of it, the window shrinking at the ends.
Side smooth_side(const Side& side);
// A w × h patch, row by row, blended from the four borders (top and bottom of w samples, left and right
// of h); a missing border is ramped between the corners that the present ones give.
std::vector<Sample> coons_patch(std::uint32_t w, std::uint32_t h, const std::optional<Side>& top,
                                const std::optional<Side>& bottom, const std::optional<Side>& left,
                                const std::optional<Side>& right);
// Writes a sample as a valid premultiplied pixel: rounded, clamped, no channel above the alpha.
void write_px(Pixmap& picture, std::uint32_t x, std::uint32_t y, const Sample& colour);

}  // namespace lv_annotate::raster
