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
    auto visible = read_visible_lines();
    if (!visible) return std::unexpected(std::move(visible.error()));
    Raster raster = make_raster(header_.width, header_.height);
    draw(raster, *visible);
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

  // The screen row that the frame's `line` (in file order) lands on, or -1 when it falls outside.
  long screen_row(int line) const {
    const GifImageDesc& frame = gif_->Image;
    const int frame_row = row_of_line(line, frame.Height, frame.Interlace);
    const long y = long(frame.Top) + frame_row;
    return frame_row < 0 || y >= long(header_.height) ? -1 : y;
  }

  // How many pixels of each line lie inside the screen, from the frame's left edge.
  std::size_t visible_width() const {
    const GifImageDesc& frame = gif_->Image;
    return std::uint32_t(frame.Left) < header_.width
               ? std::min<std::size_t>(std::size_t(frame.Width), header_.width - std::uint32_t(frame.Left))
               : 0;
  }

  // Every line of the frame is decoded, and the part inside the screen kept in file order. The
  // picture itself is made only once the frame is complete: the screen can be far larger than the
  // frame, and only the frame is paid for with bytes of the file, so a file that ends early costs
  // the lines it held rather than the screen its header promised.
  std::expected<std::vector<GifPixelType>, EngineError> read_visible_lines() {
    const GifImageDesc& frame = gif_->Image;
    const std::size_t width = visible_width();
    std::vector<GifPixelType> line(std::size_t(frame.Width));
    std::vector<GifPixelType> visible;
    visible.reserve(width * std::min<std::size_t>(std::size_t(frame.Height), header_.height));
    for (int i = 0; i < frame.Height; ++i) {
      if (DGifGetLine(gif_, line.data(), frame.Width) != GIF_OK) return std::unexpected(failure(gif_->Error));
      if (screen_row(i) >= 0) visible.insert(visible.end(), line.begin(), line.begin() + long(width));
    }
    return visible;
  }

  // Indices outside the colour table, and the transparent one, leave their pixel transparent.
  void draw(Raster& raster, const std::vector<GifPixelType>& visible) const {
    const GifImageDesc& frame = gif_->Image;
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif_->SColorMap;
    const std::size_t width = visible_width();
    if (width == 0) return;
    const GifPixelType* line = visible.data();
    for (int i = 0; i < frame.Height; ++i) {
      const long y = screen_row(i);
      if (y < 0) continue;
      std::uint8_t* out =
          raster.rgba.data() + (std::size_t(y) * raster.width + std::uint32_t(frame.Left)) * 4;
      for (std::size_t x = 0; x < width; ++x, out += 4) {
        const int index = line[x];
        if (index == transparent_ || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        out[0] = c.Red, out[1] = c.Green, out[2] = c.Blue, out[3] = 255;
      }
      line += width;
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
