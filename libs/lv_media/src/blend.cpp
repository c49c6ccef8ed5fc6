/*
 * Lays one picture over another, row by row in parallel, and offers the same as a writer placed in
 * front of another. The wrapping writer blends its overlay into each frame it is given and passes
 * the frame on with its timing unchanged; ending the file is left to the inner writer.
 */
#include <tbb/parallel_for.h>

#include <algorithm>

#include "animation_write.hpp"
#include "blend_pixel.hpp"
#include "lv_media/video.hpp"

namespace lv_media {

// Blends from the top left corner over the area both pictures share; pixels of the base beyond the
// overlay stay as they are.
void blend_over(Raster& base, const Raster& overlay) {
  const std::uint32_t width = std::min(base.width, overlay.width);
  const std::uint32_t height = std::min(base.height, overlay.height);
  if (width == 0 || height == 0) return;
  // Each task writes only its own row of the base, so no locking is needed. The row starts use
  // each picture's own width, since the two may differ.
  tbb::parallel_for(std::uint32_t{0}, height, [&](std::uint32_t y) {
    std::uint8_t* b = base.rgba.data() + std::size_t(y) * base.width * 4;
    const std::uint8_t* o = overlay.rgba.data() + std::size_t(y) * overlay.width * 4;
    for (std::uint32_t x = 0; x < width; ++x) blend_pixel(b + x * 4, o + x * 4);
  });
}

namespace {

class OverlaidWriter final : public AnimationWriter {
 public:
  OverlaidWriter(std::unique_ptr<AnimationWriter> inner, const Raster& overlay)
      : inner_(std::move(inner)), overlay_(overlay) {}
  std::expected<void, EngineError> add(Raster frame, FrameTiming timing) override {
    blend_over(frame, overlay_);
    return inner_->add(std::move(frame), timing);
  }
  std::expected<void, EngineError> finish() override { return inner_->finish(); }

 private:
  std::unique_ptr<AnimationWriter> inner_;
  // Borrowed, not copied: the overlay must outlive this writer.
  const Raster& overlay_;
};

}  // namespace

std::unique_ptr<AnimationWriter> overlaid_writer(std::unique_ptr<AnimationWriter> inner, const Raster& overlay) {
  return std::make_unique<OverlaidWriter>(std::move(inner), overlay);
}

}  // namespace lv_media
