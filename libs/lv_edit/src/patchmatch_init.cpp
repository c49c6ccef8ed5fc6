// The match fields a level starts from: random at the smallest level, doubled from the level below
// everywhere else.

#include <algorithm>

#include "bands.hpp"
#include "patchmatch.hpp"
#include "patchmatch_random.hpp"

namespace lv_edit::patchmatch {
namespace {

constexpr std::uint32_t kUpsampleBandRows = 16;

// x first, then y, each among the valid centres.
Match random_match(Random& random, const Geom& geom, std::uint32_t radius) {
  // `below` needs at least 1, so the width must be at least 2 * radius + 1. With w = 10 and radius
  // 3 it draws 0 … 3, giving centres 3 … 6, whose patches just fit.
  const auto x = static_cast<std::int32_t>(radius + random.below(geom.w - 2 * radius));
  const auto y = static_cast<std::int32_t>(radius + random.below(geom.h - 2 * radius));
  return {x, y};
}

}  // namespace

MatchField random_matches(const Targets& targets, std::uint32_t radius, std::uint32_t level_index) {
  // One generator fills the whole field in index order, so the same level index and target layout
  // give the same field each time.
  Random random(level_index, kInitialSalt, 0);
  MatchField field(targets.count());
  for (Match& m : field) m = random_match(random, targets.geom(), radius);
  return field;
}

MatchField upsample_matches(const MatchField& smaller, const Targets& smaller_targets, const Targets& targets,
                            std::uint32_t radius, std::uint32_t level_index) {
  const Geom& geom = targets.geom();
  const auto lowest = static_cast<std::int32_t>(radius);
  const auto highest_x = static_cast<std::int32_t>(geom.w - radius - 1);
  const auto highest_y = static_cast<std::int32_t>(geom.h - radius - 1);
  MatchField field(targets.count());
  // The bands are spans into `field`, so it must not be resized while they are in use.
  const std::vector<Targets::Band> bands = targets.bands(field, kUpsampleBandRows);
  parallel_bands(bands.size(), [&](std::size_t b) {
    const Targets::Band& band = bands[b];
    // Seeding by the band's first row ties the random fallbacks to the band layout: another band
    // height would change them, the thread count does not.
    Random random(level_index, kUpsampleSalt, band.first);
    // Matches lie in target order within the band, so `out` must advance exactly once per target,
    // in both branches below.
    Match* out = band.matches.data();
    for (std::uint32_t y = band.first; y < band.end; ++y) {
      for (std::size_t position = 0; position < targets.row_count(y); ++position) {
        const std::uint32_t x = targets.column(y, position);
        const std::uint32_t xc = x / 2;
        const std::uint32_t yc = y / 2;
        if (smaller_targets.is_target(xc, yc)) {
          // Doubling keeps the target's odd or even offset: x = 7 reads the match of 3, and a
          // match at 5 becomes 2 * 5 + 1 = 11. The clamp keeps the patch inside this level's
          // bounds.
          const Match m = smaller[smaller_targets.index(xc, yc)];
          *out++ = {std::clamp(2 * m.x + static_cast<std::int32_t>(x % 2), lowest, highest_x),
                    std::clamp(2 * m.y + static_cast<std::int32_t>(y % 2), lowest, highest_y)};
        } else {
          *out++ = random_match(random, geom, radius);
        }
      }
    }
    return true;
  });
  return field;
}

}  // namespace lv_edit::patchmatch
