// The PNG export kind: straight RGBA, encoded on every core.

#include "encode/png_bands.hpp"
#include "encode/writers.hpp"

namespace lv_engine::encode {

// Speed over size: exports and document pictures are written while the user waits.
constexpr int kFastCompression = 1;

Written write_png_rgba(const Raster& picture) {
  auto bytes = write_png_in_bands(picture.width, picture.height, picture.rgba, kFastCompression);
  if (!bytes) return std::unexpected(EngineError::encode(std::move(bytes.error())));
  return std::move(*bytes);
}

}  // namespace lv_engine::encode
