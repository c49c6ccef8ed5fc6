// GIF frames through giflib: every frame covers the whole screen with a colour table of its own and is
// cleared to the background after it is shown, so a transparent pixel shows nothing of the frame
// before; the file loops forever.

#include <gif_lib.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <optional>
#include <string>

#include "animation_write.hpp"

namespace lv_media {
namespace {

constexpr std::uint32_t kLargestSide = 65'535;
constexpr int kColorResolution = 8;

int write_to_file(GifFileType* gif, const GifByteType* bytes, int length) {
  return int(std::fwrite(bytes, 1, std::size_t(length), static_cast<std::FILE*>(gif->UserData)));
}

int append_to_bytes(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<std::vector<std::uint8_t>*>(gif->UserData)->insert(
      static_cast<std::vector<std::uint8_t>*>(gif->UserData)->end(), bytes, bytes + length);
  return length;
}

EngineError gif_encode_error(int code) {
  const char* text = GifErrorString(code);
  return EngineError::encode(std::string("gif: ") + (text != nullptr ? text : "unknown error"));
}

// Hundredths of a second from a delay in milliseconds given as a ratio.
int hundredths(const FrameTiming& timing) {
  const std::uint32_t ms = timing.denominator == 0 ? timing.numerator : timing.numerator / timing.denominator;
  return int(std::min<std::uint32_t>(ms / 10, 65'535));
}

// Frames are gathered into batches; the frames of a batch get their colours and are compressed side
// by side, each as a GIF of its own whose frame records are then written in order.
class GifWriter final : public AnimationWriter {
 public:
  GifWriter(std::FILE* out, const Raster* overlay) : out_(out) {
    if (overlay != nullptr) overlay_ = overlay_cover(*overlay);
  }
  ~GifWriter() override {
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
  }

  std::expected<void, EngineError> add(Raster frame, FrameTiming timing) override {
    if (gif_ == nullptr) {
      if (auto started = start(frame); !started) return started;
    } else if (frame.width != width_ || frame.height != height_) {
      return std::unexpected(size_changed());
    }
    batch_.push_back({std::move(frame), timing});
    if (batch_.size() < kBatchFrames && batch_.size() * std::uint64_t(width_) * height_ < kBatchPixels) return {};
    return flush();
  }

  std::expected<void, EngineError> finish() override {
    if (gif_ == nullptr) return std::unexpected(EngineError::decode("no frames"));
    if (auto flushed = flush(); !flushed) return flushed;
    int error = 0;
    const int closed = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (closed != GIF_OK) return std::unexpected(gif_encode_error(error));
    return {};
  }

 private:
  static constexpr std::size_t kBatchFrames = 32;
  static constexpr std::uint64_t kBatchPixels = std::uint64_t{8} << 20;
  // The length of the header a GIF of its own starts with: signature and screen, no colour table.
  static constexpr std::size_t kHeaderBytes = 13;

  struct Pending {
    Raster frame;
    FrameTiming timing;
  };

  std::expected<void, EngineError> start(const Raster& frame) {
    if (frame.width > kLargestSide || frame.height > kLargestSide)
      return std::unexpected(EngineError::decode("gif: a frame is larger than 65535 pixels"));
    int error = 0;
    gif_ = EGifOpen(out_, write_to_file, &error);
    if (gif_ == nullptr) return std::unexpected(gif_encode_error(error));
    width_ = frame.width;
    height_ = frame.height;
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, int(width_), int(height_), kColorResolution, 0, nullptr) != GIF_OK)
      return std::unexpected(gif_encode_error(gif_->Error));
    // The application extension that makes the file loop, with a count of 0: forever.
    static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop_forever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, sizeof netscape, netscape) != GIF_OK ||
        EGifPutExtensionBlock(gif_, sizeof loop_forever, loop_forever) != GIF_OK ||
        EGifPutExtensionTrailer(gif_) != GIF_OK)
      return std::unexpected(gif_encode_error(gif_->Error));
    return {};
  }

  std::expected<void, EngineError> flush() {
    std::vector<std::expected<std::vector<std::uint8_t>, EngineError>> records(batch_.size(), std::vector<std::uint8_t>{});
    tbb::parallel_for(std::size_t{0}, batch_.size(), [&](std::size_t i) {
      records[i] = frame_records(batch_[i], overlay_ ? index_overlaid(batch_[i].frame, *overlay_)
                                                     : index_colors(batch_[i].frame));
    });
    batch_.clear();
    for (auto& bytes : records) {
      if (!bytes) return std::unexpected(std::move(bytes.error()));
      if (std::fwrite(bytes->data(), 1, bytes->size(), out_) != bytes->size())
        return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno)));
    }
    return {};
  }

  // The control block, descriptor, colour table and compressed data of one frame that covers the
  // screen and is cleared to the background after it is shown.
  static std::expected<std::vector<std::uint8_t>, EngineError> frame_records(const Pending& pending,
                                                                            const IndexedFrame& indexed) {
    const Raster& frame = pending.frame;
    std::vector<std::uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, append_to_bytes, &error);
    if (gif == nullptr) return std::unexpected(gif_encode_error(error));
    const auto fail = [&]() {
      const int code = gif->Error;
      EGifCloseFile(gif, nullptr);
      return std::unexpected(gif_encode_error(code));
    };
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, int(frame.width), int(frame.height), kColorResolution, 0, nullptr) != GIF_OK) return fail();
    GraphicsControlBlock control{DISPOSE_BACKGROUND, false, hundredths(pending.timing), indexed.transparent};
    GifByteType block[4];
    const std::size_t length = EGifGCBToExtension(&control, block);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), block) != GIF_OK) return fail();
    // A colour table holds a power of two entries; the ones past the palette are never used.
    const int size = std::max(2, 1 << GifBitSize(int(indexed.colors.size())));
    std::array<GifColorType, 256> colors{};
    for (std::size_t i = 0; i < indexed.colors.size(); ++i)
      colors[i] = {indexed.colors[i][0], indexed.colors[i][1], indexed.colors[i][2]};
    ColorMapObject* map = GifMakeMapObject(size, colors.data());
    if (map == nullptr) return fail();
    const int placed = EGifPutImageDesc(gif, 0, 0, int(frame.width), int(frame.height), false, map);
    GifFreeMapObject(map);
    if (placed != GIF_OK) return fail();
    auto* line = const_cast<GifPixelType*>(indexed.indices.data());
    for (std::uint32_t y = 0; y < frame.height; ++y, line += frame.width)
      if (EGifPutLine(gif, line, int(frame.width)) != GIF_OK) return fail();
    if (EGifCloseFile(gif, &error) != GIF_OK) return std::unexpected(gif_encode_error(error));
    // Without its header and its trailer, what is left is the frame's records.
    return std::vector<std::uint8_t>(bytes.begin() + kHeaderBytes, bytes.end() - 1);
  }

  std::FILE* out_;
  GifFileType* gif_ = nullptr;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::vector<Pending> batch_;
  std::optional<OverlayCover> overlay_;
};

}  // namespace

std::unique_ptr<AnimationWriter> gif_writer(std::FILE* out, const Raster* overlay) {
  return std::make_unique<GifWriter>(out, overlay);
}

EngineError size_changed() { return EngineError::encode("frames of different sizes"); }

}  // namespace lv_media
