/*
 * Keeps size estimates cheap: a flattening is rendered once, reduced to about a million pixels and
 * held in a single slot, and the encoded size of that sample is scaled back up by pixel count.
 * sample_key names the flattening, SampleCache keeps it, and scale_up does the arithmetic after
 * encoding.
 */
#include "documents/estimate_sample.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "documents/key_input.hpp"
#include "lv_annotate/geometry.hpp"
#include "lv_engine/shrink.hpp"

namespace lv_app_lib::documents {
namespace {

std::uint32_t scaled_side(std::uint32_t side, double scale) {
  const double rounded = std::round(side * scale);  // half away from zero
  // The clamp comes before the cast because converting an out-of-range double is undefined. The
  // minimum of 1 keeps a very thin picture from losing a side.
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::clamp(rounded, 0.0, 4294967295.0)));
}

}  // namespace

CanvasSize sample_size(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels <= sample_pixels) return {width, height};
  // For 4000 × 3000 the scale is sqrt(1/12), about 0.2887, which gives 1155 × 866. That is
  // 1,000,230 pixels, so rounding can pass the limit slightly.
  const double scale = std::sqrt(static_cast<double>(sample_pixels) / static_cast<double>(pixels));
  return {scaled_side(width, scale), scaled_side(height, scale)};
}

lv_engine::Raster reduce_to_sample(lv_engine::Raster picture) {
  const CanvasSize size = sample_size(picture.width, picture.height);
  if (size == CanvasSize{picture.width, picture.height}) return picture;
  return lv_engine::encode::resize_with_alpha(std::move(picture), size.width, size.height);
}

std::uint64_t scale_up(std::uint64_t measured, std::uint64_t full, std::uint64_t sample, double exponent) {
  if (sample == 0 || sample >= full) return measured;
  // 100,000 bytes measured on 1 of 4 million pixels with exponent 0.9 give 100,000 × 4^0.9, about
  // 348,220.
  const double estimate =
      std::round(static_cast<double>(measured) *
                 std::pow(static_cast<double>(full) / static_cast<double>(sample), exponent));
  if (!(estimate > 0)) return 0;  // negative or not a number
  // The bound is 2^64, the first double too large for the cast below.
  if (estimate >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(estimate);
}

std::uint64_t sample_key(std::uint64_t doc_id, std::span<const lv_annotate::model::Annotation> annotations,
                         const std::optional<lv_annotate::model::Rect>& crop,
                         const std::optional<Padding>& pad, std::optional<CanvasSize> open_size) {
  KeyInput input;
  input.number(doc_id);
  input.text(lv_annotate::model::to_json_text({annotations.begin(), annotations.end()}));
  if (crop) {
    input.number(4);
    // Coordinates enter bit for bit, so any change in them, however small, changes the input.
    for (double value : {crop->x, crop->y, crop->width, crop->height})
      input.number(std::bit_cast<std::uint64_t>(value));
  }
  const Padding padding = pad.value_or(Padding{});
  for (std::uint32_t side : {padding.left, padding.top, padding.right, padding.bottom}) input.number(side, 4);
  std::uint64_t key = input.key();
  // The picture's size tells a document apart from an earlier one that had the same id.
  if (open_size) key ^= 0x9E3779B97F4A7C15ull * ((std::uint64_t{open_size->width} << 32) | open_size->height);
  return key;
}

std::expected<std::shared_ptr<const Reduced>, CmdError> SampleCache::sample(std::uint64_t key,
                                                                            const Render& render) {
  std::lock_guard lock(mutex_);
  if (slot_ && slot_->first == key) return slot_->second;
  // The old sample is let go before rendering, so the cache does not hold two at once; callers
  // still using it keep it alive through their own pointer.
  slot_.reset();
  auto flat = render();
  if (!flat) return std::unexpected(std::move(flat.error()));
  lv_engine::Raster picture{flat->width, flat->height, std::move(flat->pixels)};
  if (!picture.holds_its_pixels()) return std::unexpected(CmdError::inconsistent_buffer());
  // Counted before the picture is moved into the reduction.
  const std::uint64_t full = picture.pixel_count();
  auto reduced = std::make_shared<const Reduced>(Reduced{reduce_to_sample(std::move(picture)), full});
  slot_.emplace(key, reduced);
  return reduced;
}

SampleCache& estimate_cache() {
  static SampleCache cache;
  return cache;
}

}  // namespace lv_app_lib::documents
