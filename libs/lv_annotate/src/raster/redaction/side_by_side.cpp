/*
 * Carries out redactions on several cores with the result of list order. reach bounds the pixels a
 * redaction touches, waves_of puts overlapping ones into successive waves, and carry_out_all runs
 * those in turn. This relies on reach covering whatever the methods read or write, so a change to
 * their sampling must be matched there.
 */
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "redaction.hpp"

namespace lv_annotate::raster {
namespace {

std::uint32_t clip(double v, std::uint32_t limit) {
  return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
}

PixelBox grown(PixelBox box, std::uint32_t width, std::uint32_t height) {
  return {box.x0 == 0 ? 0 : box.x0 - 1, box.y0 == 0 ? 0 : box.y0 - 1, std::min(box.x1 + 1, width),
          std::min(box.y1 + 1, height)};
}

// May take in pixels that neither box holds; that can only cost an extra wave, not change the
// result.
PixelBox united(PixelBox a, PixelBox b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Ends are exclusive, so boxes spanning 0 to 10 and 10 to 20 do not overlap.
bool overlap(PixelBox a, PixelBox b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

}  // namespace

PixelBox reach(const PlacedRedaction& r, std::uint32_t width, std::uint32_t height) {
  if (r.method != model::RedactionMethod::erase) return r.box;
  if (!r.round) return grown(r.box, width, height);
  // The ring is sampled at floor(c + (radius + 1)·cos θ): as cos θ stays within [-1, 1] and rounding
  // keeps the order of values, floor(c ∓ (radius + 1)) bound it exactly.
  const InscribedEllipse& e = r.ellipse;
  // The added 1 makes the last sampled pixel an exclusive end: cx 10 and rx 4 sample columns 5 to
  // 15, giving 5 and 16.
  const PixelBox ring{clip(std::floor(e.cx - (e.rx + 1)), width), clip(std::floor(e.cy - (e.ry + 1)), height),
                      clip(std::floor(e.cx + (e.rx + 1)) + 1, width),
                      clip(std::floor(e.cy + (e.ry + 1)) + 1, height)};
  return united(r.box, ring);
}

std::vector<std::size_t> waves_of(std::span<const PlacedRedaction> redactions, std::uint32_t width,
                                  std::uint32_t height) {
  std::vector<PixelBox> reaches;
  std::vector<std::size_t> wave_of;
  for (const PlacedRedaction& r : redactions) {
    const PixelBox own = reach(r, width, height);
    std::size_t wave = 0;
    for (std::size_t i = 0; i < reaches.size(); ++i) {
      // If B overlaps A, and C overlaps B, they get waves 0, 1 and 2. Entries in waves below the
      // current one cannot raise it and are passed over.
      if (wave_of[i] >= wave && overlap(reaches[i], own)) wave = wave_of[i] + 1;
    }
    reaches.push_back(own);
    wave_of.push_back(wave);
  }
  return wave_of;
}

void carry_out_all(Pixmap& picture, std::span<const PlacedRedaction> redactions) {
  const std::vector<std::size_t> wave_of = waves_of(redactions, picture.width, picture.height);
  std::vector<std::vector<const PlacedRedaction*>> waves;
  for (std::size_t i = 0; i < redactions.size(); ++i) {
    // Wave numbers appear without gaps, so one new list at a time is enough.
    if (wave_of[i] == waves.size()) waves.emplace_back();
    waves[wave_of[i]].push_back(&redactions[i]);
  }
  for (const auto& wave : waves) {
    // Returns only when the whole wave is done, which keeps the next one from starting early.
    tbb::parallel_for(std::size_t{0}, wave.size(), [&](std::size_t i) { carry_out(picture, *wave[i]); });
  }
}

}  // namespace lv_annotate::raster
