// Animated WebP through libwebp's animation encoder (lossy, quality 92) and muxer. Each frame starts
// where the source's frame before it ended, and the end call carries the last frame's own end time,
// so every frame keeps its duration, the last one included.

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "animation_write.hpp"

namespace lv_media {
namespace {

constexpr float kQuality = 92;

// One deleter for both libwebp objects; the overload follows the pointer's type.
struct EncoderDeleter {
  void operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }
  void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// Frees the buffer libwebp put into `data` on every way out. Initialised empty, it can be cleared
// even if nothing was ever stored.
struct OwnedData {
  WebPData data;
  OwnedData() { WebPDataInit(&data); }
  ~OwnedData() { WebPDataClear(&data); }
};

// Encodes each frame as it comes and writes to the file only in finish(), once the whole animation
// is assembled in memory. The first frame creates the encoder and fixes the size for the rest.
class WebpWriter final : public AnimationWriter {
 public:
  WebpWriter(std::FILE* out, std::uint32_t loops) : out_(out), loops_(loops) {}

  std::expected<void, EngineError> add(Raster frame, FrameTiming timing) override {
    if (!encoder_) {
      if (auto started = start(frame); !started) return started;
    } else if (frame.width != width_ || frame.height != height_) {
      return std::unexpected(size_changed());
    }
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return std::unexpected(EngineError::encode("webp picture"));
    // Selects the ARGB form of the picture, which the animation encoder works on.
    picture.use_argb = 1;
    picture.width = int(width_);
    picture.height = int(height_);
    const bool imported = WebPPictureImportRGBA(&picture, frame.rgba.data(), int(width_) * 4) != 0;
    // A frame is added with its start, not its end: start_ms_ still holds the end of the frame
    // before, and 0 for the first.
    const bool added = imported && WebPAnimEncoderAdd(encoder_.get(), &picture, start_ms_, &config_) != 0;
    // Freed whether or not the import and the add worked, and before the error is returned.
    WebPPictureFree(&picture);
    if (!added) return std::unexpected(encoder_error());
    // The encoder takes only growing timestamps; a frame the source gave no time gets one millisecond.
    start_ms_ = std::max(timing.end_ms, start_ms_ + 1);
    return {};
  }

  std::expected<void, EngineError> finish() override {
    if (!encoder_) return std::unexpected(EngineError::decode("no frames"));
    OwnedData assembled;
    // A null frame adds no picture; its timestamp tells the encoder when the last frame ends. It
    // must come before the assembling.
    if (!WebPAnimEncoderAdd(encoder_.get(), nullptr, start_ms_, nullptr) ||
        !WebPAnimEncoderAssemble(encoder_.get(), &assembled.data))
      return std::unexpected(encoder_error());
    // The 1 has the muxer copy the data. The detour through it is there to set the loop count on
    // the finished animation.
    std::unique_ptr<WebPMux, EncoderDeleter> mux(WebPMuxCreate(&assembled.data, 1));
    WebPMuxAnimParams params{0, int(loops_)};
    OwnedData file;
    if (!mux || WebPMuxSetAnimationParams(mux.get(), &params) != WEBP_MUX_OK ||
        WebPMuxAssemble(mux.get(), &file.data) != WEBP_MUX_OK)
      return std::unexpected(EngineError::encode("webp: the animation could not be assembled"));
    if (std::fwrite(file.data.bytes, 1, file.data.size, out_) != file.data.size)
      return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno)));
    return {};
  }

 private:
  // Settings and encoder wait for the first frame because the canvas size is known only then.
  std::expected<void, EngineError> start(const Raster& frame) {
    if (!WebPConfigInit(&config_)) return std::unexpected(EngineError::encode("webp config"));
    config_.quality = kQuality;
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) return std::unexpected(EngineError::encode("webp config"));
    width_ = frame.width;
    height_ = frame.height;
    encoder_.reset(WebPAnimEncoderNew(int(width_), int(height_), &options));
    if (!encoder_) return std::unexpected(EngineError::encode("webp: the frames are too large"));
    return {};
  }

  // Gives the encoder's own message where it has one, else a general text, so the error is never
  // blank.
  EngineError encoder_error() const {
    const char* text = encoder_ ? WebPAnimEncoderGetError(encoder_.get()) : nullptr;
    return EngineError::encode(text != nullptr && *text != '\0' ? text : "webp: encoding failed");
  }

  std::FILE* out_;
  std::uint32_t loops_;
  WebPConfig config_{};
  std::unique_ptr<WebPAnimEncoder, EncoderDeleter> encoder_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  // Start of the next frame and, in finish(), end of the last. Source ends of 100, 100 and 250
  // give starts 0, 100 and 101 and the end 250.
  int start_ms_ = 0;
};

}  // namespace

std::unique_ptr<AnimationWriter> webp_writer(std::FILE* out, std::uint32_t loops) {
  return std::make_unique<WebpWriter>(out, loops);
}

}  // namespace lv_media
