// WebP through libwebp: a still picture decodes straight into the raster, and so does an
// animation's first frame, at its place on a transparent canvas (what libwebp's animation decoder
// shows first, without the two canvases of its own that it keeps for the frames after).

#include <webp/decode.h>
#include <webp/demux.h>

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
    // libwebp refuses such a file too, but only once the picture is there to decode into.
    if (cut_short()) return std::unexpected(status_error(VP8_STATUS_NOT_ENOUGH_DATA));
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

  // The RIFF header gives the length of the whole file.
  bool cut_short() const {
    if (bytes_.size() < 8) return true;
    const std::uint64_t riff_size = std::uint64_t{bytes_[4]} | std::uint64_t{bytes_[5]} << 8 |
                                    std::uint64_t{bytes_[6]} << 16 | std::uint64_t{bytes_[7]} << 24;
    return riff_size + 8 > bytes_.size();
  }

  std::expected<Raster, EngineError> decode_still() {
    Raster raster = make_raster(header_.width, header_.height);
    if (auto error = decode_into(bytes_, raster, 0, 0)) return std::unexpected(std::move(*error));
    return raster;
  }

  std::expected<Raster, EngineError> decode_first_frame() {
    const WebPData data{bytes_.data(), bytes_.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    if (demux == nullptr) return std::unexpected(decode_error("webp: invalid animation"));
    std::expected<Raster, EngineError> result =
        std::unexpected(decode_error("webp: invalid animation frame"));
    // The demuxer accepts only frames that lie inside the canvas.
    WebPIterator frame{};
    if (WebPDemuxGetFrame(demux, 1, &frame)) {
      Raster canvas = make_raster(header_.width, header_.height);
      const std::span<const std::uint8_t> fragment(frame.fragment.bytes, frame.fragment.size);
      if (auto error =
              decode_into(fragment, canvas, std::uint32_t(frame.x_offset), std::uint32_t(frame.y_offset)))
        result = std::unexpected(std::move(*error));
      else
        result = std::move(canvas);
      WebPDemuxReleaseIterator(&frame);
    }
    WebPDemuxDelete(demux);
    return result;
  }

  // Decodes the still picture `bitstream` into `canvas` with its top-left corner at (`x`, `y`);
  // libwebp refuses a picture that would not fit there.
  static std::optional<EngineError> decode_into(std::span<const std::uint8_t> bitstream, Raster& canvas,
                                                std::uint32_t x, std::uint32_t y) {
    WebPDecoderConfig config{};
    if (!WebPInitDecoderConfig(&config)) return decode_error("webp: library version mismatch");
    const std::size_t stride = std::size_t{canvas.width} * 4;
    const std::size_t start = y * stride + std::size_t{x} * 4;
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = canvas.rgba.data() + start;
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = canvas.rgba.size() - start;
    const VP8StatusCode status = WebPDecode(bitstream.data(), bitstream.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return status_error(status);
    return std::nullopt;
  }

  std::span<const std::uint8_t> bytes_;
  bool animated_ = false;
  CodecHeader header_;
};

}  // namespace

DecoderResult open_webp(std::span<const std::uint8_t> bytes) { return open_with<WebpDecoder>(bytes); }

}  // namespace lv_engine::codecs
