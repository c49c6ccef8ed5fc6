// Animated WebP through libwebp's animation decoder, which composes every frame on the canvas itself
// and gives each frame's end time. The canvas size is read from the file's header and checked before
// the decoder allocates its own canvases.

#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>
#include <vector>

#include "animation_read.hpp"
#include "lv_media/animation.hpp"
#include "lv_base/regular_file.hpp"

namespace lv_media {
namespace {

// Lets a unique_ptr free the decoder on every return path of the reader.
struct DecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Reads the file into memory in one go, since the decoder works on a complete buffer.
std::expected<std::vector<std::uint8_t>, EngineError> read_whole(const std::filesystem::path& path) {
  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::unexpected(EngineError::io(std::move(file.error())));
  std::vector<std::uint8_t> bytes(file->size());
  auto got = file->read_at(0, bytes);
  if (!got) return std::unexpected(EngineError::io(std::move(got.error())));
  // The read may give less than the size promised, for instance when the file shrank in between;
  // the buffer is cut to what arrived, so no zero padding is taken for data.
  bytes.resize(*got);
  return bytes;
}

}  // namespace

std::expected<void, EngineError> read_webp_frames(const std::filesystem::path& path, const PlanCheck& plan,
                                           const CanvasSink& sink) {
  auto bytes = read_whole(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // Parses only the header, so the size test below costs no canvas.
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(bytes->data(), bytes->size(), &features) != VP8_STATUS_OK)
    return std::unexpected(EngineError::decode("null_decoder"));
  // The factors are widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits and pass
  // the limit.
  if (std::uint64_t(features.width) * std::uint64_t(features.height) > kMaxCanvasPixels)
    return std::unexpected(
        EngineError::too_large(std::uint32_t(features.width), std::uint32_t(features.height), kMaxCanvasPixels));

  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return std::unexpected(EngineError::decode("option init error"));
  // RGBA is the byte order copied into the raster below, four bytes a pixel.
  options.color_mode = MODE_RGBA;
  // The decoder refers to these bytes without copying them. `bytes` is declared before the decoder
  // and so outlives it; it must not change meanwhile.
  const WebPData data{bytes->data(), bytes->size()};
  std::unique_ptr<WebPAnimDecoder, DecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder) return std::unexpected(EngineError::decode("null_decoder"));
  WebPAnimInfo info{};
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) return std::unexpected(EngineError::decode("null info"));
  if (info.frame_count > kMaxAnimationFrames) return std::unexpected(too_many_frames());
  // The caller sees the plan only after both limits have passed and before the first frame is
  // decoded; its error is returned as it is.
  if (auto accepted = plan({info.canvas_width, info.canvas_height, info.frame_count, info.loop_count}); !accepted)
    return accepted;

  Raster canvas{info.canvas_width, info.canvas_height, {}};
  const std::size_t canvas_bytes = std::size_t(canvas.pixel_count()) * 4;
  while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
    std::uint8_t* pixels = nullptr;
    int end_ms = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &end_ms) || pixels == nullptr)
      return std::unexpected(EngineError::decode("bad frame"));
    // The pixels belong to the decoder and last only until its next call, so they are copied. One
    // raster serves all frames and keeps its storage.
    canvas.rgba.assign(pixels, pixels + canvas_bytes);
    // Only the end time means anything for WebP; 0 and 1 merely fill the ratio. An error from the
    // sink ends the reading at once.
    if (auto taken = sink(canvas, FrameTiming{0, 1, end_ms}); !taken) return taken;
  }
  return {};
}

}  // namespace lv_media
