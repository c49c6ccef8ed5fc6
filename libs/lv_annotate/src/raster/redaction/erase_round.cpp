/*
 * Fills an ellipse from a ring of colours sampled just outside it. erase_fill_round samples the
 * ring, closes its gaps and smooths a copy, then colours each pixel by its angle and its distance
 * from the centre. The ring is complete before any pixel is written, so row groups running at once
 * do not disturb it. Both radii must be above zero, since offsets are divided by them.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "erase.hpp"
#include "redaction.hpp"

namespace lv_annotate::raster {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The pixels one step outside the ellipse, at n angles; missing where they leave the picture.
std::vector<std::optional<Sample>> sample_ring(const Pixmap& picture, const InscribedEllipse& e,
                                               std::size_t n) {
  std::vector<std::optional<Sample>> ring(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double theta = kTwoPi * static_cast<double>(k) / static_cast<double>(n);
    const double x = std::floor(e.cx + (e.rx + 1) * std::cos(theta));
    const double y = std::floor(e.cy + (e.ry + 1) * std::sin(theta));
    // Checked while still floating point, since converting a negative double to an unsigned
    // integer is undefined.
    if (x >= 0 && y >= 0 && x < picture.width && y < picture.height) {
      ring[k] = read_px(picture, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    }
  }
  return ring;
}

// Each missing entry blended between the nearest present ones on either side, around the ring.
Side fill_gaps(const std::vector<std::optional<Sample>>& ring) {
  const auto n = static_cast<long long>(ring.size());
  // Without a single present entry the searches below would never end.
  if (std::ranges::none_of(ring, [](const auto& s) { return s.has_value(); }))
    return Side(ring.size(), kNeutralGrey);
  const auto at = [&](long long position) -> const std::optional<Sample>& {
    return ring[((position % n) + n) % n];
  };
  Side filled(ring.size());
  for (long long k = 0; k < n; ++k) {
    if (ring[k]) {
      filled[k] = *ring[k];
      continue;
    }
    // Positions may run past either end, and `at` wraps them, so their difference stays the true
    // gap. With n = 16 and entries 15, 0 and 1 missing, k = 0 finds -2 and 2 and takes half each
    // of entries 14 and 2.
    long long before = k - 1;
    while (!at(before)) --before;
    long long after = k + 1;
    while (!at(after)) ++after;
    filled[k] =
        mix(*at(before), *at(after), static_cast<float>(k - before) / static_cast<float>(after - before));
  }
  return filled;
}

Side smooth_ring(const Side& ring) {
  // Signed, because k - r goes below zero before it is wrapped.
  const auto n = static_cast<long long>(ring.size());
  const long long r = std::max<long long>(n / 24, 1);
  Side out(ring.size());
  for (long long k = 0; k < n; ++k) {
    Sample sum{};
    for (long long i = k - r; i <= k + r; ++i) {
      const Sample& s = ring[((i % n) + n) % n];
      for (int c = 0; c < 4; ++c) sum[c] += s[c];
    }
    for (int c = 0; c < 4; ++c) out[k][c] = sum[c] / static_cast<float>(2 * r + 1);
  }
  return out;
}

}  // namespace

// About one sample per pixel around a circle of the larger radius: 10 gives 63, 2 is raised from
// 13 to 16, and radii from about 652 on stay at 4096.
std::size_t erase_ring_samples(const InscribedEllipse& e) {
  return static_cast<std::size_t>(std::clamp(std::ceil(kTwoPi * std::max(e.rx, e.ry)), 16.0, 4096.0));
}

void erase_fill_round(Pixmap& picture, PixelBox box, InscribedEllipse e) {
  const std::size_t n = erase_ring_samples(e);
  const Side filled = fill_gaps(sample_ring(picture, e, n));
  const Side smoothed = smooth_ring(filled);
  Sample centre{};
  for (const Sample& s : filled) {
    for (int c = 0; c < 4; ++c) centre[c] += s[c] / static_cast<float>(n);
  }
  const float feather = std::max(0.15f * static_cast<float>(std::min(2 * e.rx, 2 * e.ry)), 1.5f);
  // Turns 1 - rho into a depth in pixels along the shorter radius. Radii 20 and 10 give a feather
  // of 3, so the raw share is 0.67 at rho 0.9 and zero from 0.7 inward.
  const auto m = static_cast<float>(std::min(e.rx, e.ry));

  in_row_groups(box.y0, box.y1, box.x1 - box.x0, [&](std::uint32_t first, std::uint32_t end) {
    for (std::uint32_t y = first; y < end; ++y) {
      for (std::uint32_t x = box.x0; x < box.x1; ++x) {
        // Dividing by the radii gives the same kind of angle the ring was sampled at, and makes
        // rho 1 on the ellipse itself.
        const double dx = (x + 0.5 - e.cx) / e.rx;
        const double dy = (y + 0.5 - e.cy) / e.ry;
        const double rho = std::hypot(dx, dy);
        if (rho > 1) continue;
        double s = std::atan2(dy, dx) / kTwoPi * static_cast<double>(n);
        if (s < 0) s += static_cast<double>(n);
        const double whole = std::floor(s);
        // Adding n to a tiny negative s can round to n itself; the remainder brings that back to
        // entry 0.
        const std::size_t k0 = static_cast<std::size_t>(whole) % n;
        const std::size_t k1 = k0 + 1 == n ? 0 : k0 + 1;
        const auto q = static_cast<float>(s - whole);
        const Sample smooth = mix(smoothed[k0], smoothed[k1], q);
        const Sample raw = mix(filled[k0], filled[k1], q);
        // The raw ring shows near the edge, the smoothed one further in, the centre colour at the middle.
        const float t = std::max(1 - (1 - static_cast<float>(rho)) * m / feather, 0.0f);
        write_px(picture, x, y, mix(centre, mix(smooth, raw, t), static_cast<float>(rho)));
      }
    }
  });
}

}  // namespace lv_annotate::raster
