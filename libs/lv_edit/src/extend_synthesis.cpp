// Coarse to fine: the smallest level starts from the nearest source pixels and random matches; every
// larger level starts from the doubled matches of the one below. Only one canvas and two match fields
// are alive at a time.

#include "extend_synthesis.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "bands.hpp"

namespace lv_edit::extend {
namespace {

using patchmatch::Geom;
using patchmatch::MatchField;
using patchmatch::Targets;

// The source of every level: the picture (or its premultiplied copy) and its halvings.
class SourcePyramid {
 public:
  SourcePyramid(const RgbaRaster& picture, bool opaque, std::size_t count) : picture_(picture) {
    if (!opaque) premultiplied_ = raster::premultiplied(picture);
    halvings_.reserve(count - 1);
    for (std::size_t k = 1; k < count; ++k) halvings_.push_back(downsample(level(k - 1)));
  }

  const RgbaRaster& level(std::size_t k) const {
    if (k > 0) return halvings_[k - 1];
    return premultiplied_ ? *premultiplied_ : picture_;
  }

 private:
  const RgbaRaster& picture_;
  std::optional<RgbaRaster> premultiplied_;
  std::vector<RgbaRaster> halvings_;
};

void place_source(RgbaRaster& canvas, const RgbaRaster& source, const Geom& geom) {
  const std::size_t row_bytes = std::size_t{geom.w} * 4;
  parallel_bands(geom.h, [&](std::size_t j) {
    std::memcpy(canvas.rgba.data() + ((geom.top + j) * canvas.width + geom.left) * 4,
                source.rgba.data() + j * row_bytes, row_bytes);
    return true;
  });
}

// Every target takes the nearest source pixel: a start for the smallest level's first search.
void replicate_edges(RgbaRaster& canvas, const RgbaRaster& source, const Targets& targets) {
  const Geom& geom = targets.geom();
  parallel_bands(canvas.height, [&](std::size_t y) {
    const std::size_t sy = std::clamp<std::int64_t>(static_cast<std::int64_t>(y) - geom.top, 0, geom.h - 1);
    for (std::size_t p = 0; p < targets.row_count(static_cast<std::uint32_t>(y)); ++p) {
      const std::uint32_t x = targets.column(static_cast<std::uint32_t>(y), p);
      const std::size_t sx = std::clamp<std::int64_t>(std::int64_t{x} - geom.left, 0, geom.w - 1);
      std::memcpy(canvas.rgba.data() + (y * canvas.width + x) * 4,
                  source.rgba.data() + (sy * source.width + sx) * 4, 4);
    }
    return true;
  });
}

}  // namespace

std::expected<RgbaRaster, EditError> synthesize(const RgbaRaster& picture, const Geom& full_size, bool opaque,
                                                const EditContext& context) {
  const std::vector<Geom> geoms = levels(full_size);
  const std::size_t count = geoms.size();
  const SourcePyramid sources(picture, opaque, count);
  std::vector<Targets> targets;
  targets.reserve(count);
  std::uint64_t visits = 0;
  for (const Geom& geom : geoms) {
    targets.emplace_back(geom);
    visits += std::uint64_t{settings_for(geom).passes} * targets.back().count();
  }
  BandProgress progress(context, visits);

  RgbaRaster canvas;
  MatchField field;
  for (std::size_t k = count; k-- > 0;) {
    const Geom& geom = geoms[k];
    const LevelSettings settings = settings_for(geom);
    const auto index = static_cast<std::uint32_t>(k);
    const patchmatch::Level level{targets[k], sources.level(k), settings.patch_radius};
    canvas = RgbaRaster{};  // the previous level's canvas goes before the next is made
    canvas = raster::blank(geom.canvas_width(), geom.canvas_height());
    place_source(canvas, level.source, geom);
    const std::string stage = fmt::format("Extend: level {} of {}", count - k, count);

    if (k + 1 == count) {
      replicate_edges(canvas, level.source, targets[k]);
      field = patchmatch::random_matches(targets[k], settings.patch_radius, index);
    } else {
      field = patchmatch::upsample_matches(field, targets[k + 1], targets[k], settings.patch_radius, index);
      if (auto voted = patchmatch::vote(level, field, canvas, settings.vote_radius, context); !voted)
        return std::unexpected(voted.error());
    }
    for (std::uint32_t pass = 0; pass < settings.passes; ++pass) {
      auto searched =
          patchmatch::search_pass(level, canvas, field, pass, index, settings.search_radius, stage, progress);
      if (!searched) return std::unexpected(searched.error());
      if (auto voted = patchmatch::vote(level, field, canvas, settings.vote_radius, context); !voted)
        return std::unexpected(voted.error());
    }
  }
  feather_seam(canvas, sources.level(0), full_size);
  return canvas;
}

}  // namespace lv_edit::extend
