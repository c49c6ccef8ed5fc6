// The PNG export kind: straight RGBA, encoded on every core.

#include "encode/png_bands.hpp"
#include "encode/writers.hpp"

namespace lv_engine::encode {

// zlib's default: on every core it costs the user little more than its fastest level, and the files
// come out no larger than libpng's own.
constexpr int kCompression = 6;

Written write_png_rgba(const Raster& picture) {
  auto bytes = write_png_in_bands(picture.width, picture.height, picture.rgba, kCompression);
  if (!bytes) return std::unexpected(EngineError::encode(std::move(bytes.error())));
  return std::move(*bytes);
}

}  // namespace lv_engine::encode
