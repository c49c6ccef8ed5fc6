// Through libpng's own reading interface (its simplified one takes 16-bit files for linear light and
// brightens them). libpng reports failures by a long jump: each step that can fail runs in a function
// that sets the jump point and holds no object with a destructor, and the message is kept in the reader.
#include "png_pixmap.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace lv_annotate::raster {
namespace {

class PngReader {
 public:
  explicit PngReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  bool open() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, on_error, on_warning);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (png_ == nullptr || info_ == nullptr) {
      std::strcpy(message_, "out of memory");
      return false;
    }
    return read_header();
  }

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  const char* message() const { return message_; }

  // Straight RGBA into `pixmap`, which has the header's size.
  bool read_pixels(Pixmap& pixmap) {
    std::vector<png_bytep> rows(height_);
    for (std::uint32_t y = 0; y < height_; ++y) rows[y] = pixmap.pixel(0, y);
    return read_rows(rows.data());
  }

 private:
  static void on_error(png_structp png, png_const_charp message) {
    auto* self = static_cast<PngReader*>(png_get_error_ptr(png));
    std::strncpy(self->message_, message, sizeof self->message_ - 1);
    png_longjmp(png, 1);
  }
  static void on_warning(png_structp, png_const_charp) {}
  static void on_read(png_structp png, png_bytep out, png_size_t length) {
    auto* self = static_cast<PngReader*>(png_get_io_ptr(png));
    if (self->bytes_.size() - self->position_ < length) png_error(png, "unexpected end of file");
    std::memcpy(out, self->bytes_.data() + self->position_, length);
    self->position_ += length;
  }

  bool read_header() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_read_fn(png_, this, on_read);
    // The callers' own size checks replace libpng's default caps of a million pixels a side.
    png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png_, info_);
    width_ = png_get_image_width(png_, info_);
    height_ = png_get_image_height(png_, info_);
    const int color_type = png_get_color_type(png_, info_);
    const bool has_alpha =
        (color_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
    png_set_expand(png_);
    if (png_get_bit_depth(png_, info_) == 16) png_set_scale_16(png_);
    if ((color_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png_);
    if (!has_alpha) png_set_filler(png_, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    if (png_get_rowbytes(png_, info_) != std::size_t{width_} * 4) png_error(png_, "unexpected row layout");
    return true;
  }

  bool read_rows(png_bytepp rows) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_image(png_, rows);
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  char message_[200] = "unknown error";
};

PngFailure unreadable(const PngReader& reader) { return {PngFailure::Kind::unreadable, reader.message()}; }

}  // namespace

std::expected<Pixmap, PngFailure> decode_png(std::span<const std::uint8_t> bytes,
                                             const PngSizeCheck& size_allowed) {
  PngReader reader(bytes);
  if (!reader.open()) return std::unexpected(unreadable(reader));
  if (!size_allowed(reader.width(), reader.height())) {
    return std::unexpected(PngFailure{PngFailure::Kind::size_refused, {}});
  }
  Pixmap pixmap = Pixmap::transparent(reader.width(), reader.height());
  if (!reader.read_pixels(pixmap)) return std::unexpected(unreadable(reader));
  for (std::size_t i = 0; i < pixmap.data.size(); i += 4) {
    const std::uint8_t a = pixmap.data[i + 3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) pixmap.data[i + c] = premultiply(pixmap.data[i + c], a);
  }
  return pixmap;
}

}  // namespace lv_annotate::raster
