// The PNG export kind: straight RGBA, encoded on every core.

#include "encode/png_bands.hpp"
#include "encode/writers.hpp"
#include "lv_engine/encode.hpp"

namespace lv_engine::encode {

// zlib's default: on every core it costs the user little more than its fastest level, and the files
// come out no larger than libpng's own.
constexpr int kCompression = 6;

Written write_png_rgba(const Raster& picture) {
  auto bytes = write_png_in_bands(picture.width, picture.height, picture.rgba, kCompression);
  if (!bytes) return std::unexpected(EngineError::encode(std::move(bytes.error())));
  return std::move(*bytes);
}

std::expected<std::uint64_t, EngineError> encode_png_as_rows_finish(std::uint32_t width, std::uint32_t height,
                                                                    std::span<const std::uint8_t> rgba,
                                                                    const FinishRows& finish,
                                                                    const ByteSink& sink) {
  if (rgba.size() != std::uint64_t{width} * height * 4)
    return std::unexpected(EngineError::encode("raster size mismatch"));
  auto bytes = write_png_in_bands(width, height, rgba, kCompression, finish, sink);
  if (!bytes) return std::unexpected(EngineError::encode(std::move(bytes.error())));
  return *bytes;
}

}  // namespace lv_engine::encode
