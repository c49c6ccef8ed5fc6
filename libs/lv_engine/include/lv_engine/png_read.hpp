#pragma once
// PNG bytes read through the engine's PNG codec for callers that handle the pixels themselves (pictures
// pasted into an annotation, emoji bitmaps from the front end). The header is read first, so the caller
// can refuse a picture by its size before any pixel memory exists. The pixels come as stored: no EXIF
// orientation and no colour conversion.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>

#include "lv_engine/error.hpp"
#include "lv_engine/raster.hpp"

namespace lv_engine {

namespace codecs {
class PictureDecoder;
}

class PngReader {
 public:
  // Reads the header of `bytes`, which must outlive the reader; a damaged header is a `Decode` error.
  static std::expected<PngReader, EngineError> open(std::span<const std::uint8_t> bytes);

  // Waits until at least `wanted` bytes are there or no more will come; returns how many are there.
  using Arrived = std::function<std::size_t(std::size_t wanted)>;
  // The same for bytes that are still arriving, front first, while the reader works: `room` is the
  // memory they fill, and only what `arrived` reports is ever looked at.
  static std::expected<PngReader, EngineError> open(std::span<const std::uint8_t> room, Arrived arrived);

  PngReader(PngReader&&) noexcept;
  PngReader& operator=(PngReader&&) noexcept;
  ~PngReader();

  std::uint32_t width() const;
  std::uint32_t height() const;
  // Every colour type and bit depth as 8-bit straight RGBA of the header's size; call at most once.
  std::expected<Raster, EngineError> read_pixels();

 private:
  explicit PngReader(std::unique_ptr<codecs::PictureDecoder> decoder);

  std::unique_ptr<codecs::PictureDecoder> decoder_;
};

}  // namespace lv_engine
