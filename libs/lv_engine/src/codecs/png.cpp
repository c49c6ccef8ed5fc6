// PNG through libpng. libpng reports failures by longjmp; every call that can fail runs inside a
// function that sets the jump point and holds no C++ object with a destructor, and the message is kept
// in the decoder until the failure is turned into an engine error.

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>

#include "codecs/codec.hpp"
#include "codecs/exif_orientation.hpp"

namespace lv_engine::codecs {
namespace {

constexpr char kEndOfFile[] = "unexpected end of file";
constexpr std::size_t kSignatureLength = 8;
constexpr std::size_t kChunkHead = 8;  // length and type
constexpr std::size_t kChecksum = 4;

std::uint32_t big_endian_32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

using Arrived = std::function<std::size_t(std::size_t)>;

// The offset of the first image data chunk, or of the end when the bytes stop before one, once every
// chunk before it has been seen to fit in the bytes present. libpng allocates what a chunk declares
// while it reads the header and takes an oversized text chunk for a mere warning, so a file of a few
// bytes could otherwise make it allocate gigabytes. The walk stops at a chunk whose type is not four
// letters, which libpng refuses as it comes to it: the walk must not run on through a file of zeros.
// `present(n)` tells how many bytes are there once n are or no more will come.
std::optional<std::size_t> image_data_offset(std::span<const std::uint8_t> bytes, const Arrived& present) {
  const auto is_letter = [](std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  std::size_t position = kSignatureLength;
  while (position + kChunkHead <= present(position + kChunkHead)) {
    const std::uint8_t* chunk = bytes.data() + position;
    if (std::memcmp(chunk + 4, "IDAT", 4) == 0) return position;
    if (!std::all_of(chunk + 4, chunk + 8, is_letter)) return position;
    const std::size_t end = position + kChunkHead + big_endian_32(chunk) + kChecksum;
    if (present(end) < end) return std::nullopt;
    position = end;
  }
  return std::min(position, present(position));
}

class PngDecoder final : public PictureDecoder {
 public:
  PngDecoder(std::span<const std::uint8_t> bytes, Arrived arrived)
      : bytes_(bytes), arrived_(std::move(arrived)) {}
  ~PngDecoder() override { png_destroy_read_struct(&png_, &info_, nullptr); }

  std::optional<EngineError> open() {
    const auto data_offset =
        image_data_offset(bytes_, [this](std::size_t wanted) { return present(wanted); });
    if (!data_offset) return decode_error(std::string("png: ") + kEndOfFile);
    data_offset_ = *data_offset;
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, on_error, on_warning);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (png_ == nullptr || info_ == nullptr) return decode_error("png: out of memory");
    if (!read_info()) return failure();
    return std::nullopt;
  }

  const CodecHeader& header() const override { return header_; }

  std::expected<Raster, EngineError> decode() override {
    if (!interlaced_) {
      GrowingRaster raster(header_.width, header_.height);
      if (!read_rows_in_order(raster)) return std::unexpected(failure());
      return std::move(raster).finish();
    }
    // The passes revisit every row, so the whole picture is needed at once: it is made only when the
    // compressed bytes present, all of them, could hold it.
    const std::uint64_t least_raw_bytes =
        std::uint64_t{header_.width} * header_.height * source_bits_per_pixel_ / 8;
    if (least_raw_bytes / kMaxDeflateExpansion > present(SIZE_MAX) - data_offset_)
      return std::unexpected(decode_error(std::string("png: ") + kEndOfFile));
    Raster raster = make_raster(header_.width, header_.height);
    std::vector<png_bytep> rows(header_.height);
    for (std::uint32_t y = 0; y < header_.height; ++y)
      rows[y] = raster.rgba.data() + std::size_t{y} * header_.width * 4;
    if (!read_all_passes(rows.data())) return std::unexpected(failure());
    return raster;
  }

 private:
  static void on_error(png_structp png, png_const_charp message) {
    auto* self = static_cast<PngDecoder*>(png_get_error_ptr(png));
    std::strncpy(self->message_, message, sizeof self->message_ - 1);
    png_longjmp(png, 1);
  }
  static void on_warning(png_structp, png_const_charp) {}
  static void on_read(png_structp png, png_bytep out, png_size_t length) {
    auto* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
    if (self->present(self->position_ + length) - self->position_ < length) png_error(png, kEndOfFile);
    std::memcpy(out, self->bytes_.data() + self->position_, length);
    self->position_ += length;
  }

  // How many bytes are there, waiting for arriving ones until `wanted` are or no more will come.
  std::size_t present(std::size_t wanted) const {
    return arrived_ ? std::min(arrived_(wanted), bytes_.size()) : bytes_.size();
  }

  EngineError failure() const { return decode_error(std::string("png: ") + message_); }

  bool read_info() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_read_fn(png_, this, on_read);
    // The engine's pixel limit replaces libpng's default width and height caps.
    png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png_, info_);

    const int color_type = png_get_color_type(png_, info_);
    const int bit_depth = png_get_bit_depth(png_, info_);
    header_.width = png_get_image_width(png_, info_);
    header_.height = png_get_image_height(png_, info_);
    header_.source_bit_depth = std::uint8_t(bit_depth);
    const bool has_trns = png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
    header_.has_alpha = (color_type & PNG_COLOR_MASK_ALPHA) != 0 || has_trns;
    source_bits_per_pixel_ = png_get_channels(png_, info_) * bit_depth;
    interlaced_ = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;

    png_charp name = nullptr;
    png_bytep profile = nullptr;
    png_uint_32 profile_length = 0;
    int compression = 0;
    if (png_get_iCCP(png_, info_, &name, &compression, &profile, &profile_length) != 0) {
      header_.has_icc_profile = true;
      header_.icc_profile.assign(profile, profile + profile_length);
    }
    png_bytep exif = nullptr;
    png_uint_32 exif_length = 0;
    if (png_get_eXIf_1(png_, info_, &exif_length, &exif) != 0)
      header_.exif_orientation = exif_orientation({exif, exif_length});

    png_set_expand(png_);
    if (bit_depth == 16) png_set_scale_16(png_);
    if ((color_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png_);
    if (!header_.has_alpha) png_set_filler(png_, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    if (png_get_rowbytes(png_, info_) != std::size_t{header_.width} * 4)
      png_error(png_, "unexpected row layout");
    return true;
  }

  bool read_all_passes(png_bytep* rows) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_image(png_, rows);
    return true;
  }

  bool read_rows_in_order(GrowingRaster& raster) {
    if (setjmp(png_jmpbuf(png_))) return false;
    for (std::uint32_t y = 0; y < header_.height; ++y) png_read_row(png_, raster.rows(y, y + 1), nullptr);
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  Arrived arrived_;
  std::size_t position_ = 0;
  std::size_t data_offset_ = 0;  // of the first image data chunk
  int source_bits_per_pixel_ = 0;
  bool interlaced_ = false;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  CodecHeader header_;
  char message_[200] = "unknown error";
};

}  // namespace

DecoderResult open_png(std::span<const std::uint8_t> bytes, Arrived arrived) {
  return open_with<PngDecoder>(bytes, std::move(arrived));
}

}  // namespace lv_engine::codecs
