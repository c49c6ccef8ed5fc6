/*
 * Plans the coarse-to-fine pyramid: the geometry of each level, the effort spent on it and the
 * halved source pictures. Geometry and pictures are halved by the same rounding-up rule, so a
 * level's source picture always has the size its Geom states.
 */
#include <algorithm>

#include "bands.hpp"
#include "extend_synthesis.hpp"

namespace lv_edit::extend {
namespace {

constexpr std::uint32_t kSmallestCanvasSide = 64;
constexpr std::uint32_t kSmallestSourceSide = 3;

// Gives 5 → 3 and 1 → 1, so a nonzero margin never vanishes at a coarser level; n + 1 is avoided
// because it could overflow.
std::uint32_t half_up(std::uint32_t n) { return n / 2 + n % 2; }

}  // namespace

std::vector<patchmatch::Geom> levels(const patchmatch::Geom& full_size) {
  std::vector<patchmatch::Geom> out{full_size};
  for (;;) {
    const patchmatch::Geom& last = out.back();
    const patchmatch::Geom half{half_up(last.w),   half_up(last.h),     half_up(last.left),
                                half_up(last.top), half_up(last.right), half_up(last.bottom)};
    // The canvas test looks at the level already stored, the source test at the one about to be
    // added. A 100 × 80 source with margins of 50 has canvases of 200 × 180, 100 × 90 and 51 × 46,
    // and stops there with three levels.
    if (std::max(last.canvas_width(), last.canvas_height()) <= kSmallestCanvasSide ||
        std::min(half.w, half.h) < kSmallestSourceSide)
      return out;
    out.push_back(half);
  }
}

LevelSettings settings_for(const patchmatch::Geom& level) {
  const std::uint32_t side = std::min(level.w, level.h);
  // Each step keeps the patch inside the source, as 2r + 1 must not exceed the shorter side: 3
  // pixels allow radius 1, and anything smaller falls back to single pixels.
  const std::uint32_t patch_radius = side < 3 ? 0 : side < 12 ? 1 : side < 24 ? 2 : 3;
  const std::uint32_t longest = std::max(level.canvas_width(), level.canvas_height());
  const std::uint32_t passes = longest <= 512 ? 6 : longest <= 1536 ? 5 : 4;
  const std::uint32_t vote_radius = longest <= 512 ? patch_radius : std::min<std::uint32_t>(patch_radius, 1);
  return {patch_radius, passes, vote_radius, std::min<std::uint32_t>(longest, 128)};
}

RgbaRaster downsample(const RgbaRaster& picture) {
  RgbaRaster out{half_up(picture.width), half_up(picture.height), {}};
  out.rgba.resize(out.pixel_count() * 4);
  const std::size_t in_stride = std::size_t{picture.width} * 4;
  parallel_bands(out.height, [&](std::size_t y) {
    const std::uint8_t* top = picture.rgba.data() + 2 * y * in_stride;
    const bool has_bottom = 2 * y + 1 < picture.height;
    std::uint8_t* to = out.rgba.data() + y * out.width * 4;
    for (std::size_t x = 0; x < out.width; ++x) {
      const bool has_right = 2 * x + 1 < picture.width;
      const std::uint32_t count = (has_right ? 2 : 1) * (has_bottom ? 2 : 1);
      for (std::size_t c = 0; c < 4; ++c) {
        const std::size_t at = 2 * x * 4 + c;
        std::uint32_t sum = top[at];
        if (has_right) sum += top[at + 4];
        if (has_bottom) sum += top[at + in_stride];
        if (has_right && has_bottom) sum += top[at + in_stride + 4];
        // Half the count is added to round to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
        // At an odd right or bottom edge the count drops to 2 or 1, so missing neighbours do not
        // darken the mean.
        to[x * 4 + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
      }
    }
    return true;
  });
  return out;
}

}  // namespace lv_edit::extend
