// WebP through libwebp: still pictures decode straight into the raster; an animation gives its
// first frame as composed on the canvas by libwebp's animation decoder.

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <string>

#include "codecs/codec.hpp"
#include "codecs/exif_orientation.hpp"

namespace lv_engine::codecs {
namespace {

EngineError status_error(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_UNSUPPORTED_FEATURE: return unsupported_error("webp: unsupported feature");
    case VP8_STATUS_OUT_OF_MEMORY: return decode_error("webp: out of memory");
    case VP8_STATUS_INVALID_PARAM: return decode_error("webp: invalid parameter");
    case VP8_STATUS_NOT_ENOUGH_DATA: return decode_error("webp: not enough data");
    default: break;
  }
  return decode_error("webp: bitstream error");
}

class WebpDecoder final : public PictureDecoder {
 public:
  explicit WebpDecoder(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<EngineError> open() {
    WebPBitstreamFeatures features{};
    const VP8StatusCode status = WebPGetFeatures(bytes_.data(), bytes_.size(), &features);
    if (status != VP8_STATUS_OK) return status_error(status);
    header_.width = std::uint32_t(features.width);
    header_.height = std::uint32_t(features.height);
    header_.has_alpha = features.has_alpha != 0;
    header_.source_bit_depth = 8;
    animated_ = features.has_animation != 0;
    read_metadata();
    return std::nullopt;
  }

  const CodecHeader& header() const override { return header_; }

  std::expected<Raster, EngineError> decode() override {
    return animated_ ? decode_first_frame() : decode_still();
  }

 private:
  // The ICC and EXIF chunks of the extended format; a file whose chunk layout cannot be read simply
  // has none.
  void read_metadata() {
    const WebPData data{bytes_.data(), bytes_.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    if (demux == nullptr) return;
    const std::uint32_t flags = WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS);
    WebPChunkIterator chunk{};
    if ((flags & ICCP_FLAG) != 0 && WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
      header_.has_icc_profile = true;
      header_.icc_profile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
      WebPDemuxReleaseChunkIterator(&chunk);
    }
    if ((flags & EXIF_FLAG) != 0 && WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
      header_.exif_orientation = exif_orientation({chunk.chunk.bytes, chunk.chunk.size});
      WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
  }

  std::expected<Raster, EngineError> decode_still() {
    Raster raster = make_raster(header_.width, header_.height);
    WebPDecoderConfig config{};
    if (!WebPInitDecoderConfig(&config))
      return std::unexpected(decode_error("webp: library version mismatch"));
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = raster.rgba.data();
    config.output.u.RGBA.stride = int(header_.width * 4);
    config.output.u.RGBA.size = raster.rgba.size();
    const VP8StatusCode status = WebPDecode(bytes_.data(), bytes_.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return std::unexpected(status_error(status));
    return raster;
  }

  std::expected<Raster, EngineError> decode_first_frame() {
    WebPAnimDecoderOptions options{};
    if (!WebPAnimDecoderOptionsInit(&options))
      return std::unexpected(decode_error("webp: library version mismatch"));
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{bytes_.data(), bytes_.size()};
    WebPAnimDecoder* animation = WebPAnimDecoderNew(&data, &options);
    if (animation == nullptr) return std::unexpected(decode_error("webp: invalid animation"));
    WebPAnimInfo info{};
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    std::expected<Raster, EngineError> result =
        std::unexpected(decode_error("webp: invalid animation frame"));
    if (WebPAnimDecoderGetInfo(animation, &info) && info.canvas_width == header_.width &&
        info.canvas_height == header_.height && WebPAnimDecoderGetNext(animation, &canvas, &timestamp)) {
      Raster raster = make_raster(header_.width, header_.height);
      std::memcpy(raster.rgba.data(), canvas, raster.rgba.size());
      result = std::move(raster);
    }
    WebPAnimDecoderDelete(animation);
    return result;
  }

  std::span<const std::uint8_t> bytes_;
  bool animated_ = false;
  CodecHeader header_;
};

}  // namespace

DecoderResult open_webp(std::span<const std::uint8_t> bytes) { return open_with<WebpDecoder>(bytes); }

}  // namespace lv_engine::codecs
