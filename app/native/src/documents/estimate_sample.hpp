#pragma once
// The small flattening that size estimates encode instead of the whole picture, the arithmetic that
// scales its encoded size back up, and the one-slot cache that keeps it while the user tries formats
// and qualities on the same picture.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "documents/padding.hpp"
#include "documents/render_pipeline.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_annotate/geometry.hpp"
#include "lv_app_lib/cmd_error.hpp"
#include "lv_engine/raster.hpp"

namespace lv_app_lib::documents {

// About this many pixels at most in a sample.
inline constexpr std::uint64_t sample_pixels = 1'000'000;

// The size a w × h picture is sampled at: scaled by sqrt(sample_pixels / (w × h)), each side rounded
// and at least 1; pictures of at most sample_pixels keep their size.
CanvasSize sample_size(std::uint32_t width, std::uint32_t height);

// `picture` resampled (triangle filter) to sample_size when it is larger.
lv_engine::Raster reduce_to_sample(lv_engine::Raster picture);

// round(measured × (full / sample)^exponent), saturating; `measured` itself when sample is 0 or not
// below full.
std::uint64_t scale_up(std::uint64_t measured, std::uint64_t full, std::uint64_t sample, double exponent);

struct Reduced {
  lv_engine::Raster sample;
  std::uint64_t full_pixels = 0;  // of the flattening the sample was made from
};

// What decides the flattening: the picture (and the size it is open at), the annotations, the crop
// and the padding; never the format or the quality.
std::uint64_t sample_key(std::uint64_t doc_id, std::span<const lv_annotate::model::Annotation> annotations,
                         const std::optional<lv_annotate::model::Rect>& crop,
                         const std::optional<Padding>& pad, std::optional<CanvasSize> open_size);

class SampleCache {
 public:
  using Render = std::function<std::expected<Rendered, CmdError>()>;

  // The sample stored under `key`, or the one `render` makes, which then replaces the slot. The lock
  // is held across the render, so estimates of one state render once, one after another; a failed
  // render leaves the slot empty.
  std::expected<std::shared_ptr<const Reduced>, CmdError> sample(std::uint64_t key, const Render& render);

 private:
  std::mutex mutex_;
  std::optional<std::pair<std::uint64_t, std::shared_ptr<const Reduced>>> slot_;
};

// The cache of the whole process.
SampleCache& estimate_cache();

}  // namespace lv_app_lib::documents
