// Rebuilding the targets from their matches. A band writes only the target pixels of its own rows and
// reads only the field and the source, so bands never see each other's writes.

#include "bands.hpp"
#include "patchmatch.hpp"

namespace lv_edit::patchmatch {
namespace {

// Sets each target pixel to the rounded mean of the source pixels proposed by the targets around
// it, itself included. Pixels that are not targets stay as they are.
void vote_band(const Level& level, const MatchField& field, RgbaRaster& canvas, std::int32_t radius,
               std::uint32_t first, std::uint32_t end) {
  const Targets& targets = level.targets;
  const std::uint8_t* source = level.source.rgba.data();
  const std::size_t source_width = level.source.width;
  for (std::uint32_t y = first; y < end; ++y) {
    for (std::size_t p = 0; p < targets.row_count(y); ++p) {
      const std::uint32_t x = targets.column(y, p);
      std::uint32_t sum[4] = {0, 0, 0, 0};
      std::uint32_t count = 0;
      for (std::int32_t dy = -radius; dy <= radius; ++dy) {
        for (std::int32_t dx = -radius; dx <= radius; ++dx) {
          const std::int64_t qx = std::int64_t{x} + dx;
          const std::int64_t qy = std::int64_t{y} + dy;
          // Only targets have a match to vote with. The pixel itself is one, so `count` is at
          // least 1 and the division below is defined.
          if (!targets.is_target(qx, qy)) continue;
          const Match m =
              field[targets.index(static_cast<std::uint32_t>(qx), static_cast<std::uint32_t>(qy))];
          // The neighbour's match is a patch centre, so this pixel lies the opposite step from it:
          // for x = 10 and dx = 1, a match of 11 at 40 proposes source column 39. This stays
          // inside the source as long as `radius` is no larger than the margin the centres keep
          // from the edges.
          const std::uint8_t* s =
              source +
              (static_cast<std::size_t>(m.y - dy) * source_width + static_cast<std::size_t>(m.x - dx)) * 4;
          for (int c = 0; c < 4; ++c) sum[c] += s[c];
          ++count;
        }
      }
      std::uint8_t* out = canvas.rgba.data() + (std::size_t{y} * canvas.width + x) * 4;
      // Adding half the count rounds to nearest: a sum of 7 over 2 votes gives (7 + 1) / 2 = 4.
      for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
  }
}

}  // namespace

std::expected<void, EditError> vote(const Level& level, const MatchField& field, RgbaRaster& canvas,
                                    std::uint32_t vote_radius, const EditContext& context) {
  const std::uint32_t height = canvas.height;
  const std::uint32_t rows = pass_band_rows(canvas.width);
  const std::size_t count = height / rows + (height % rows != 0 ? 1 : 0);
  const bool finished = parallel_bands(count, [&](std::size_t b) {
    // Cancelling can leave some bands rewritten and others not, so the canvas is not to be used
    // after an error.
    if (context.cancelled()) return false;
    const auto first = static_cast<std::uint32_t>(b * rows);
    const std::uint32_t end = height - first < rows ? height : first + rows;
    vote_band(level, field, canvas, static_cast<std::int32_t>(vote_radius), first, end);
    return true;
  });
  if (!finished) return std::unexpected(EditError::cancelled());
  return {};
}

}  // namespace lv_edit::patchmatch
