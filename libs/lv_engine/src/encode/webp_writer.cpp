// WebP through libwebp's advanced interface, written to memory.

#include <webp/encode.h>

#include <string>

#include "encode/writers.hpp"

namespace lv_engine::encode {
namespace {

// The switch has no default and names each enumerator; VP8_ENC_ERROR_LAST, like a value outside
// the enum, ends at the return below it, so the caller gets a usable string in every case.
const char* error_name(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_OK: return "VP8_ENC_OK";
    case VP8_ENC_ERROR_OUT_OF_MEMORY: return "VP8_ENC_ERROR_OUT_OF_MEMORY";
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY";
    case VP8_ENC_ERROR_NULL_PARAMETER: return "VP8_ENC_ERROR_NULL_PARAMETER";
    case VP8_ENC_ERROR_INVALID_CONFIGURATION: return "VP8_ENC_ERROR_INVALID_CONFIGURATION";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "VP8_ENC_ERROR_BAD_DIMENSION";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW: return "VP8_ENC_ERROR_PARTITION0_OVERFLOW";
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "VP8_ENC_ERROR_PARTITION_OVERFLOW";
    case VP8_ENC_ERROR_BAD_WRITE: return "VP8_ENC_ERROR_BAD_WRITE";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "VP8_ENC_ERROR_FILE_TOO_BIG";
    case VP8_ENC_ERROR_USER_ABORT: return "VP8_ENC_ERROR_USER_ABORT";
    case VP8_ENC_ERROR_LAST: break;
  }
  return "VP8_ENC_ERROR_LAST";
}

// Lossless effort: level 1 of libwebp's 0 to 9 keeps a 4K screenshot well under a second.
constexpr int kLosslessLevel = 1;

Written encode_webp(const Raster& picture, bool lossless, int quality) {
  WebPConfig config;
  WebPPicture input;
  // Both calls fill their struct with defaults and return 0 when the header and the linked library
  // disagree on the ABI, so they come before any field is set.
  if (!WebPConfigInit(&config) || !WebPPictureInit(&input))
    return std::unexpected(EngineError::encode("webp: library version mismatch"));
  if (lossless) {
    // The preset switches the config to lossless and derives method and quality from the level;
    // the `quality` argument is not used on this path.
    WebPConfigLosslessPreset(&config, kLosslessLevel);
    config.exact = 1;  // keep the colour under transparent pixels: the file must give back the same pixels
  } else {
    config.quality = float(quality);
    config.alpha_compression = 1;
  }
  // Set before the import, which reads it to choose the sample layout: ARGB keeps the RGB values
  // as they are, where YUV would already lose colour before a lossless encode.
  input.use_argb = 1;
  input.width = int(picture.width);
  input.height = int(picture.height);
  WebPMemoryWriter writer;
  // Starts the writer with no memory and size 0, so clearing it below is valid even when the
  // import fails and nothing was written.
  WebPMemoryWriterInit(&writer);
  input.writer = WebPMemoryWrite;
  input.custom_ptr = &writer;

  Written result;
  // The stride is in bytes, so a picture 1000 wide passes 4000. A failed import skips the encode,
  // and either failure leaves its reason in `input.error_code`.
  if (!WebPPictureImportRGBA(&input, picture.rgba.data(), int(picture.width * 4)) ||
      !WebPEncode(&config, &input))
    result = std::unexpected(EngineError::encode(std::string("webp: ") + error_name(input.error_code)));
  else
    result = std::vector<std::uint8_t>(writer.mem, writer.mem + writer.size);
  // Success and failure both come through here. By now `result` holds its own copy of the bytes or
  // the error text, so freeing the picture and the writer's memory cannot affect it.
  WebPPictureFree(&input);
  WebPMemoryWriterClear(&writer);
  return result;
}

}  // namespace

Written write_webp_lossless(const Raster& picture) { return encode_webp(picture, true, 0); }
Written write_webp_lossy(const Raster& picture, int quality) { return encode_webp(picture, false, quality); }

}  // namespace lv_engine::encode
