#pragma once
// The frame writers: each takes the mapped frames one at a time, in order, with the timing its own
// reader gave, and writes its format to an open file. Every frame must have the size of the first.

#include <array>
#include <cstdio>
#include <expected>
#include <memory>
#include <vector>

#include "animation_read.hpp"

namespace lv_media {

class AnimationWriter {
 public:
  virtual ~AnimationWriter() = default;
  virtual std::expected<void, EngineError> add(Raster frame, FrameTiming timing) = 0;
  // Ends the file; nothing may be added after.
  virtual std::expected<void, EngineError> finish() = 0;
};

// GIF: a local colour table per frame, looping forever. With an `overlay` (straight alpha, the frames'
// size, borrowed for the writer's life), every frame added is laid under it, and its pixels outside
// the overlay keep their colours exactly.
std::unique_ptr<AnimationWriter> gif_writer(std::FILE* out, const Raster* overlay = nullptr);
// `inner` given every frame with `overlay` (as above) laid over it.
std::unique_ptr<AnimationWriter> overlaid_writer(std::unique_ptr<AnimationWriter> inner, const Raster& overlay);
std::unique_ptr<AnimationWriter> apng_writer(std::FILE* out);
// WebP keeps the source's loop count.
std::unique_ptr<AnimationWriter> webp_writer(std::FILE* out, std::uint32_t loops);

// The palette of one GIF frame: `indices` one per pixel; `transparent` -1 when no pixel is.
struct IndexedFrame {
  std::vector<std::uint8_t> indices;
  std::vector<std::array<std::uint8_t, 3>> colors;  // at most 256
  int transparent = -1;
};
// A pixel whose alpha is below half is transparent. A frame of at most 256 colours (the transparent
// one included) keeps them exactly; any other is quantised.
IndexedFrame index_colors(const Raster& frame);

// Where an overlay has anything, learnt once for every frame it is laid over.
struct OverlayCover {
  const Raster* picture = nullptr;
  std::vector<std::uint32_t> covered;  // the pixels whose alpha is not 0, in order
};
OverlayCover overlay_cover(const Raster& overlay);

// `frame` with the overlay laid over it, in colours: the frame's own where the overlay is clear stay
// exact; the colours under the overlay take the places left, the most frequent first, and the rest of
// them the nearest colour. Only a frame whose own colours do not fit, or leave the overlay's many
// colours too few places, is quantised as a whole.
IndexedFrame index_overlaid(const Raster& frame, const OverlayCover& overlay);

EngineError size_changed();

}  // namespace lv_media
