// JPEG through TurboJPEG, which reports failures as values. Full-resolution colour (4:4:4): the
// pictures are mostly screenshots, whose coloured text and thin lines blur under subsampled chroma.

#include <turbojpeg.h>

#include <string>

#include "encode/writers.hpp"
#include "lv_engine/encode.hpp"

namespace lv_engine::encode {

Written write_jpeg(const Raster& picture, int quality) {
  const std::vector<std::uint8_t> rgb = to_rgb_over_white(picture.rgba);
  tjhandle handle = tjInitCompress();
  if (handle == nullptr) return std::unexpected(EngineError::encode(tjGetErrorStr2(nullptr)));
  unsigned char* out = nullptr;
  unsigned long size = 0;
  Written result;
  if (picture.width > 0x7fffffffu || picture.height > 0x7fffffffu ||
      tjCompress2(handle, rgb.data(), int(picture.width), 0, int(picture.height), TJPF_RGB, &out, &size,
                  TJSAMP_444, quality, 0) != 0)
    result = std::unexpected(EngineError::encode(std::string("jpeg: ") + tjGetErrorStr2(handle)));
  else
    result = std::vector<std::uint8_t>(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  return result;
}

}  // namespace lv_engine::encode
