// One pass of propagation and random search. Bands run in parallel: each writes only its own part of the
// match field and reads its neighbours' boundary rows from copies taken before the pass, so no band sees
// another's work in progress and the result does not depend on scheduling.

#include <algorithm>
#include <limits>

#include "bands.hpp"
#include "patchmatch.hpp"
#include "patchmatch_distance.hpp"
#include "patchmatch_random.hpp"

namespace lv_edit::patchmatch {
namespace {

constexpr std::uint32_t kUnbounded = std::numeric_limits<std::uint32_t>::max();

// The matches of the row just above and just below a band, as they were before the pass.
struct BoundaryRows {
  MatchField above;
  MatchField below;
};

template <int R>
class BandSearch {
 public:
  BandSearch(const Level& level, const RgbaRaster& canvas, const Targets::Band& band,
             const BoundaryRows& boundary, std::uint32_t pass, std::uint32_t level_index,
             std::uint32_t search_radius)
      : level_(level),
        targets_(level.targets),
        geom_(level.targets.geom()),
        canvas_(canvas),
        band_(band),
        boundary_(boundary),
        step_(pass % 2 == 0 ? -1 : 1),
        random_(level_index, pass, band.first),
        search_radius_(search_radius) {}

  void run() {
    if (step_ < 0) {
      for (std::uint32_t y = band_.first; y < band_.end; ++y)
        for (std::size_t p = 0; p < targets_.row_count(y); ++p) visit(targets_.column(y, p), y);
    } else {
      for (std::uint32_t y = band_.end; y-- > band_.first;)
        for (std::size_t p = targets_.row_count(y); p-- > 0;) visit(targets_.column(y, p), y);
    }
  }

 private:
  void visit(std::uint32_t x, std::uint32_t y) {
    gather(x, y);
    Match& stored = band_.matches[targets_.index(x, y) - targets_.row_start(band_.first)];
    Match best = stored;
    std::uint32_t best_distance = distance<R>(patch_, level_.source, best.x, best.y, kUnbounded);
    const auto consider = [&](Match candidate) {
      if (candidate == best) return;
      const std::uint32_t d = distance<R>(patch_, level_.source, candidate.x, candidate.y, best_distance);
      if (d < best_distance) best = candidate, best_distance = d;
    };
    // A neighbour visited before proposes its match moved back by the step between the two targets.
    const auto propose = [&](Match shifted) {
      if (valid(shifted)) consider(shifted);
    };
    if (const Match* m = neighbour(std::int64_t{x} + step_, y)) propose({m->x - step_, m->y});
    if (const Match* m = neighbour(x, std::int64_t{y} + step_)) propose({m->x, m->y - step_});

    for (std::int64_t radius = search_radius_; radius > 0; radius /= 2) {
      const auto span = static_cast<std::uint32_t>(2 * radius + 1);
      const std::int64_t dx = random_.below(span);
      const std::int64_t dy = random_.below(span);
      consider(
          {static_cast<std::int32_t>(std::clamp<std::int64_t>(best.x - radius + dx, R, geom_.w - R - 1)),
           static_cast<std::int32_t>(std::clamp<std::int64_t>(best.y - radius + dy, R, geom_.h - R - 1))});
    }
    stored = best;
  }

  // The canvas patch around (x, y), each coordinate clamped into the canvas.
  void gather(std::uint32_t x, std::uint32_t y) {
    const std::int64_t last_x = std::int64_t{canvas_.width} - 1;
    const std::int64_t last_y = std::int64_t{canvas_.height} - 1;
    const bool inside = x >= R && y >= R && x + R <= last_x && y + R <= last_y;
    std::int16_t* out = patch_.data();
    for (int dy = -R; dy <= R; ++dy) {
      const std::uint8_t* row = canvas_.rgba.data() + static_cast<std::size_t>(std::clamp<std::int64_t>(
                                                          std::int64_t{y} + dy, 0, last_y)) *
                                                          canvas_.width * 4;
      if (inside) {
        const std::uint8_t* p = row + (std::size_t{x} - R) * 4;
        for (int k = 0; k < (2 * R + 1) * 4; ++k) *out++ = p[k];
        continue;
      }
      for (int dx = -R; dx <= R; ++dx) {
        const std::uint8_t* p = row + std::clamp<std::int64_t>(std::int64_t{x} + dx, 0, last_x) * 4;
        for (int c = 0; c < 4; ++c) *out++ = p[c];
      }
    }
  }

  bool valid(Match m) const {
    return m.x >= R && m.y >= R && m.x <= std::int64_t{geom_.w} - R - 1 &&
           m.y <= std::int64_t{geom_.h} - R - 1;
  }

  // The current match of the target at (x, y): this band's own when the row is the band's, else the copy
  // of the boundary row; null when (x, y) is no target.
  const Match* neighbour(std::int64_t x, std::int64_t y) const {
    if (!targets_.is_target(x, y)) return nullptr;
    const auto row = static_cast<std::uint32_t>(y);
    const std::size_t index = targets_.index(static_cast<std::uint32_t>(x), row);
    if (row >= band_.first && row < band_.end) return &band_.matches[index - targets_.row_start(band_.first)];
    const MatchField& copy = row < band_.first ? boundary_.above : boundary_.below;
    return &copy[index - targets_.row_start(row)];
  }

  const Level& level_;
  const Targets& targets_;
  const Geom& geom_;
  const RgbaRaster& canvas_;
  const Targets::Band& band_;
  const BoundaryRows& boundary_;
  const int step_;  // -1 forward: the neighbours visited before lie left and above
  Random random_;
  const std::int64_t search_radius_;
  Patch patch_{};
};

template <int R>
void search_band(const Level& level, const RgbaRaster& canvas, const Targets::Band& band,
                 const BoundaryRows& boundary, std::uint32_t pass, std::uint32_t level_index,
                 std::uint32_t search_radius) {
  BandSearch<R>(level, canvas, band, boundary, pass, level_index, search_radius).run();
}

using BandSearchFunction = void (*)(const Level&, const RgbaRaster&, const Targets::Band&,
                                    const BoundaryRows&, std::uint32_t, std::uint32_t, std::uint32_t);
constexpr BandSearchFunction kSearchByRadius[] = {&search_band<0>, &search_band<1>, &search_band<2>,
                                                  &search_band<3>};

MatchField copy_row(const MatchField& field, const Targets& targets, std::uint32_t y) {
  return MatchField(field.begin() + static_cast<std::ptrdiff_t>(targets.row_start(y)),
                    field.begin() + static_cast<std::ptrdiff_t>(targets.row_start(y + 1)));
}

}  // namespace

std::expected<void, EditError> search_pass(const Level& level, const RgbaRaster& canvas, MatchField& field,
                                           std::uint32_t pass, std::uint32_t level_index,
                                           std::uint32_t search_radius, std::string_view stage,
                                           BandProgress& progress) {
  const Targets& targets = level.targets;
  const std::uint32_t height = targets.geom().canvas_height();
  const std::vector<Targets::Band> bands =
      targets.bands(field, pass_band_rows(targets.geom().canvas_width()));
  std::vector<BoundaryRows> boundaries(bands.size());
  for (std::size_t b = 0; b < bands.size(); ++b) {
    if (bands[b].first > 0) boundaries[b].above = copy_row(field, targets, bands[b].first - 1);
    if (bands[b].end < height) boundaries[b].below = copy_row(field, targets, bands[b].end);
  }
  const BandSearchFunction search = kSearchByRadius[level.radius];
  const bool finished = parallel_bands(bands.size(), [&](std::size_t b) {
    search(level, canvas, bands[b], boundaries[b], pass, level_index, search_radius);
    return progress.tick(bands[b].matches.size(), stage).has_value();
  });
  if (!finished) return std::unexpected(EditError::cancelled());
  return {};
}

}  // namespace lv_edit::patchmatch
