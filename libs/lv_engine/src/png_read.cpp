/*
 * Reads a PNG from memory by forwarding to a codec decoder that the reader owns. The header is
 * available once `open` succeeds, so the size can be asked before `read_pixels` decodes. A
 * moved-from reader has no decoder and must not be queried.
 */
#include "lv_engine/png_read.hpp"

#include "codecs/codec.hpp"

namespace lv_engine {

PngReader::PngReader(std::unique_ptr<codecs::PictureDecoder> decoder) : decoder_(std::move(decoder)) {}
PngReader::PngReader(PngReader&&) noexcept = default;
PngReader& PngReader::operator=(PngReader&&) noexcept = default;
PngReader::~PngReader() = default;

std::expected<PngReader, EngineError> PngReader::open(std::span<const std::uint8_t> bytes) {
  // An empty `Arrived` goes with bytes that are passed without an arrival callback.
  return open(bytes, {});
}

std::expected<PngReader, EngineError> PngReader::open(std::span<const std::uint8_t> room, Arrived arrived) {
  auto decoder = codecs::open_png(room, std::move(arrived));
  if (!decoder) return std::unexpected(std::move(decoder.error()));
  return PngReader(std::move(*decoder));
}

std::uint32_t PngReader::width() const { return decoder_->header().width; }
std::uint32_t PngReader::height() const { return decoder_->header().height; }

std::expected<Raster, EngineError> PngReader::read_pixels() { return decoder_->decode(); }

}  // namespace lv_engine
