// The seam between the picture and the synthesised area. Voting leaves a faint step there; the step
// measured along each side, smoothed so that it does not copy the picture's own detail outwards, is
// added back with a weight that fades out over 8 pixels.

#include <algorithm>
#include <cmath>
#include <optional>

#include "extend_synthesis.hpp"

namespace lv_edit::extend {
namespace {

using Profile = std::vector<std::array<float, 4>>;

constexpr std::int64_t kReach = 8;
constexpr int kSmoothingTaps = 9;

class Seam {
 public:
  Seam(const RgbaRaster& canvas, const RgbaRaster& source, const patchmatch::Geom& geom)
      : canvas_(canvas), source_(source), left_(geom.left), top_(geom.top), w_(geom.w), h_(geom.h) {}

  // The nearest input pixel minus the synthesised one at (x, y), both coordinates clamped.
  std::array<float, 4> difference(std::int64_t x, std::int64_t y) const {
    const std::uint8_t* s = pixel(source_, x - left_, y - top_);
    const std::uint8_t* c = pixel(canvas_, x, y);
    return {float(s[0]) - float(c[0]), float(s[1]) - float(c[1]), float(s[2]) - float(c[2]),
            float(s[3]) - float(c[3])};
  }

  // Along a row, from the column left of the input to the one right of it.
  Profile across_row(std::int64_t y) const {
    Profile out;
    for (std::int64_t x = left_ - 1; x <= left_ + w_; ++x) out.push_back(difference(x, y));
    return smooth(out);
  }

  // Down a column, over the input's rows.
  Profile down_column(std::int64_t x) const {
    Profile out;
    for (std::int64_t y = top_; y < top_ + h_; ++y) out.push_back(difference(x, y));
    return smooth(out);
  }

 private:
  static const std::uint8_t* pixel(const RgbaRaster& picture, std::int64_t x, std::int64_t y) {
    const auto cx = std::clamp<std::int64_t>(x, 0, std::int64_t{picture.width} - 1);
    const auto cy = std::clamp<std::int64_t>(y, 0, std::int64_t{picture.height} - 1);
    return picture.rgba.data() +
           (static_cast<std::size_t>(cy) * picture.width + static_cast<std::size_t>(cx)) * 4;
  }

  const RgbaRaster& canvas_;
  const RgbaRaster& source_;
  const std::int64_t left_, top_, w_, h_;
};

std::optional<Profile> profile_if(bool margin, auto make) {
  if (!margin) return std::nullopt;
  return make();
}

}  // namespace

Profile smooth(const Profile& profile) {
  const auto last = static_cast<std::int64_t>(profile.size()) - 1;
  Profile out(profile.size());
  for (std::int64_t i = 0; i <= last; ++i) {
    std::array<float, 4> sum{0, 0, 0, 0};
    for (std::int64_t j = i - kSmoothingTaps / 2; j <= i + kSmoothingTaps / 2; ++j) {
      const auto& entry = profile[static_cast<std::size_t>(std::clamp<std::int64_t>(j, 0, last))];
      for (int c = 0; c < 4; ++c) sum[c] += entry[c];
    }
    for (int c = 0; c < 4; ++c) out[static_cast<std::size_t>(i)][c] = sum[c] / float(kSmoothingTaps);
  }
  return out;
}

void feather_seam(RgbaRaster& canvas, const RgbaRaster& source, const patchmatch::Geom& geom) {
  const std::int64_t left = geom.left, top = geom.top, w = geom.w, h = geom.h;
  const std::int64_t cw = canvas.width, ch = canvas.height;
  // Measured before any pixel changes, since the corrections overlap the rows and columns measured.
  const Seam seam(canvas, source, geom);
  const auto above = profile_if(geom.top != 0, [&] { return seam.across_row(top - 1); });
  const auto below = profile_if(geom.bottom != 0, [&] { return seam.across_row(top + h); });
  const auto before = profile_if(geom.left != 0, [&] { return seam.down_column(left - 1); });
  const auto after = profile_if(geom.right != 0, [&] { return seam.down_column(left + w); });

  for (std::int64_t y = std::max<std::int64_t>(top - kReach, 0); y < std::min(top + h + kReach, ch); ++y) {
    for (std::int64_t x = std::max<std::int64_t>(left - kReach, 0); x < std::min(left + w + kReach, cw);
         ++x) {
      const std::int64_t across = std::max({left - x, x - (left + w - 1), std::int64_t{0}});
      const std::int64_t down = std::max({top - y, y - (top + h - 1), std::int64_t{0}});
      const std::int64_t d = std::max(across, down);
      if (d < 1 || d > kReach) continue;
      const std::int64_t along = std::clamp(x, left - 1, left + w) - (left - 1);
      const std::array<float, 4>& correction = y < top        ? (*above)[static_cast<std::size_t>(along)]
                                               : y >= top + h ? (*below)[static_cast<std::size_t>(along)]
                                               : x < left     ? (*before)[static_cast<std::size_t>(y - top)]
                                                              : (*after)[static_cast<std::size_t>(y - top)];
      const float weight = float(kReach + 1 - d) * 0.125f;
      std::uint8_t* p =
          canvas.rgba.data() + (static_cast<std::size_t>(y) * canvas.width + static_cast<std::size_t>(x)) * 4;
      for (int c = 0; c < 4; ++c)
        p[c] = static_cast<std::uint8_t>(
            std::clamp(std::round(float(p[c]) + weight * correction[c]), 0.0f, 255.0f));
    }
  }
}

}  // namespace lv_edit::extend
