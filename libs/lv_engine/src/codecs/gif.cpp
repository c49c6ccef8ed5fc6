// GIF through giflib. A still picture is the first frame drawn on a transparent canvas of the
// logical screen's size; the records after the first frame are never read.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "codecs/codec.hpp"
#include "lv_engine/decode.hpp"

namespace lv_engine::codecs {
namespace {

constexpr int kNoTransparency = -1;

class GifDecoder final : public PictureDecoder {
 public:
  GifDecoder(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels)
      : bytes_(bytes), max_frame_pixels_(max_pixels) {}
  ~GifDecoder() override {
    if (gif_ != nullptr) DGifCloseFile(gif_, nullptr);
  }

  std::optional<EngineError> open() {
    int error = 0;
    gif_ = DGifOpen(this, on_read, &error);
    if (gif_ == nullptr) return failure(error);
    header_.width = std::uint32_t(gif_->SWidth);
    header_.height = std::uint32_t(gif_->SHeight);
    header_.source_bit_depth = 8;
    return read_to_first_frame();
  }

  const CodecHeader& header() const override { return header_; }

  std::expected<Raster, EngineError> decode() override {
    const GifImageDesc& frame = gif_->Image;
    // Every line of the frame is decoded, also the part outside the screen, so a frame far larger
    // than the screen costs as much as a picture of its own size: it is held to the same limit.
    if (auto error =
            check_pixel_limit(std::uint32_t(frame.Width), std::uint32_t(frame.Height), max_frame_pixels_))
      return std::unexpected(std::move(*error));
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif_->SColorMap;
    Raster raster = make_raster(header_.width, header_.height);
    std::vector<GifPixelType> line(std::size_t(frame.Width));
    for (int i = 0; i < frame.Height; ++i) {
      if (DGifGetLine(gif_, line.data(), frame.Width) != GIF_OK) return std::unexpected(failure(gif_->Error));
      draw_row(raster, map, line, row_of_line(i, frame.Height, frame.Interlace));
    }
    return raster;
  }

 private:
  static int on_read(GifFileType* gif, GifByteType* out, int length) {
    auto* self = static_cast<GifDecoder*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(std::size_t(length), self->bytes_.size() - self->position_);
    std::memcpy(out, self->bytes_.data() + self->position_, n);
    self->position_ += n;
    return int(n);
  }

  static EngineError failure(int error) {
    const char* text = GifErrorString(error);
    return decode_error(std::string("gif: ") + (text != nullptr ? text : "unknown error"));
  }

  // Reads extension records up to the first image descriptor: its transparent colour and its
  // placement decide whether the picture has alpha before any pixel is decoded.
  std::optional<EngineError> read_to_first_frame() {
    for (;;) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_, &type) != GIF_OK) return failure(gif_->Error);
      if (type == TERMINATE_RECORD_TYPE) return decode_error("gif: no picture in the file");
      if (type == IMAGE_DESC_RECORD_TYPE) break;
      if (type != EXTENSION_RECORD_TYPE) continue;
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif_, &code, &block) != GIF_OK) return failure(gif_->Error);
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock control{};
        if (DGifExtensionToGCB(std::size_t(block[0]), block + 1, &control) == GIF_OK)
          transparent_ = control.TransparentColor;
      }
      while (block != nullptr)
        if (DGifGetExtensionNext(gif_, &block) != GIF_OK) return failure(gif_->Error);
    }
    if (DGifGetImageDesc(gif_) != GIF_OK) return failure(gif_->Error);
    const GifImageDesc& frame = gif_->Image;
    if (frame.ColorMap == nullptr && gif_->SColorMap == nullptr) return decode_error("gif: no colour table");
    if (frame.Width <= 0 || frame.Height <= 0) return decode_error("gif: invalid frame size");
    const bool covers_screen = frame.Left == 0 && frame.Top == 0 &&
                               std::uint32_t(frame.Width) >= header_.width &&
                               std::uint32_t(frame.Height) >= header_.height;
    header_.has_alpha = transparent_ != kNoTransparency || !covers_screen;
    return std::nullopt;
  }

  static int row_of_line(int line, int height, bool interlaced) {
    if (!interlaced) return line;
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      const int rows = kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
      if (line < rows) return kStart[pass] + line * kStep[pass];
      line -= rows;
    }
    return -1;
  }

  void draw_row(Raster& raster, const ColorMapObject* map, const std::vector<GifPixelType>& line,
                int frame_row) const {
    const GifImageDesc& frame = gif_->Image;
    const long y = long(frame.Top) + frame_row;
    if (frame_row < 0 || y < 0 || y >= long(raster.height)) return;
    std::uint8_t* out = raster.rgba.data() + std::size_t(y) * raster.width * 4;
    for (int i = 0; i < frame.Width; ++i) {
      const long x = long(frame.Left) + i;
      if (x >= long(raster.width)) break;
      const int index = line[std::size_t(i)];
      if (index == transparent_ || index >= map->ColorCount) continue;  // left transparent
      const GifColorType& c = map->Colors[index];
      std::uint8_t* p = out + x * 4;
      p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::uint64_t max_frame_pixels_;
  std::size_t position_ = 0;
  GifFileType* gif_ = nullptr;
  int transparent_ = kNoTransparency;
  CodecHeader header_;
};

}  // namespace

DecoderResult open_gif(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels) {
  return open_with<GifDecoder>(bytes, max_pixels);
}

}  // namespace lv_engine::codecs
