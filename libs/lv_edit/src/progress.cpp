/*
 * Supports long edits with a size check, a blank result and a runner that splits rows into
 * parallel bands. The runner calls the caller's function for a band and then ticks a shared
 * progress counter; a tick that finds the edit cancelled makes the whole run return the cancelled
 * error.
 */
#include <algorithm>

#include "bands.hpp"
#include "lv_edit/context.hpp"

namespace lv_edit {

// With a limit of 100 and height 30 the quotient is 3, so width 3 passes (90 pixels) and width 4
// fails (120). A zero height always passes.
std::expected<void, EditError> check_pixel_limit(std::uint64_t width, std::uint64_t height,
                                                 std::uint64_t limit) {
  // width × height > limit, without forming a product that could overflow.
  if (height != 0 && width > limit / height)
    return std::unexpected(EditError::too_large(width, height, limit));
  return {};
}

// A total of at least 1 keeps the divisions in `tick` defined when there is no work.
BandProgress::BandProgress(const EditContext& context, std::uint64_t total)
    : context_(context), total_(std::max<std::uint64_t>(total, 1)) {}

std::expected<void, EditError> BandProgress::tick(std::uint64_t amount, std::string_view stage) {
  if (context_.cancelled()) return std::unexpected(EditError::cancelled());
  const std::uint64_t done = done_.fetch_add(amount) + amount;
  const auto percent =
      static_cast<std::uint32_t>(done >= total_ ? 100 : static_cast<unsigned __int128>(done) * 100 / total_);
  std::uint32_t before = last_percent_.load();
  // A failed exchange reloads `before`, so the loop ends once another worker has set an equal or
  // higher mark: if 43 is stored first, the worker holding 42 stays silent. On success `before`
  // keeps the old, lower value.
  while (before < percent && !last_percent_.compare_exchange_weak(before, percent)) {
  }
  // Of the workers that raced to one percent, only the one that raised the mark reports it.
  if (before < percent) {
    const double fraction = std::min(1.0, static_cast<double>(done) / static_cast<double>(total_));
    context_.report(static_cast<float>(fraction), stage);
  }
  return {};
}

RgbaRaster blank_result(const EditContext& context, std::uint32_t width, std::uint32_t height,
                        std::string_view stage) {
  context.report(0.0f, stage);
  return raster::blank(width, height);
}

std::expected<void, EditError> run_bands(
    const EditContext& context, std::uint32_t rows, std::uint32_t band_height, std::string_view stage,
    const std::function<void(std::uint32_t first, std::uint32_t end)>& band) {
  const std::uint32_t height = std::max<std::uint32_t>(band_height, 1);
  const std::uint32_t count = rows / height + (rows % height != 0 ? 1 : 0);
  BandProgress progress(context, count);
  const bool finished = parallel_bands(count, [&](std::size_t b) {
    const auto first = static_cast<std::uint32_t>(b * height);
    // The sum is formed in 64 bits so that it cannot wrap before being cut to `rows`.
    band(first, static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, std::uint64_t{first} + height)));
    return progress.tick(1, stage).has_value();
  });
  if (!finished) return std::unexpected(EditError::cancelled());
  return {};
}

}  // namespace lv_edit
