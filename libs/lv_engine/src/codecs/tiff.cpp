// TIFF through libtiff's RGBA interface, which reads every photometric kind, bit depth, strip and
// tile layout it supports into 8-bit RGBA. Messages go to a handler of this file only (never to
// standard error), and the first error is kept for the engine error.

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "codecs/codec.hpp"

namespace lv_engine::codecs {
namespace {

// Rows decoded together before they are turned into RGBA: small enough to stay in cache.
constexpr std::size_t kBandBytes = std::size_t{1} << 20;

class TiffDecoder final : public PictureDecoder {
 public:
  explicit TiffDecoder(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  ~TiffDecoder() override {
    if (tif_ != nullptr) TIFFClose(tif_);
  }

  std::optional<EngineError> open() {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return decode_error("tiff: out of memory");
    TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, this);
    tif_ = TIFFClientOpenExt("picture", "rm", this, on_read, on_write, on_seek, on_close, on_size, on_map,
                             on_unmap, options);
    TIFFOpenOptionsFree(options);
    if (tif_ == nullptr) return failure();

    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &height))
      return decode_error("tiff: the picture has no size");
    header_.width = width;
    header_.height = height;

    std::uint16_t bits = 1, orientation = ORIENTATION_TOPLEFT, extra_count = 0;
    std::uint16_t* extra_types = nullptr;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_EXTRASAMPLES, &extra_count, &extra_types);
    header_.source_bit_depth = std::uint8_t(std::clamp<std::uint16_t>(bits, 1, 255));
    header_.exif_orientation = orientation >= 1 && orientation <= 8 ? std::uint8_t(orientation) : 1;
    for (std::uint16_t i = 0; i < extra_count; ++i)
      if (extra_types[i] == EXTRASAMPLE_ASSOCALPHA || extra_types[i] == EXTRASAMPLE_UNASSALPHA)
        header_.has_alpha = true;
    std::uint16_t photometric = 0, planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &samples);
    straight_rgba_ = TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &photometric) &&
                     photometric == PHOTOMETRIC_RGB && bits == 8 && samples == 4 &&
                     planar == PLANARCONFIG_CONTIG && extra_count == 1 &&
                     extra_types[0] == EXTRASAMPLE_UNASSALPHA && !TIFFIsTiled(tif_);

    std::uint32_t profile_length = 0;
    void* profile = nullptr;
    if (TIFFGetField(tif_, TIFFTAG_ICCPROFILE, &profile_length, &profile) && profile != nullptr) {
      header_.has_icc_profile = true;
      const auto* p = static_cast<const std::uint8_t*>(profile);
      header_.icc_profile.assign(p, p + profile_length);
    }
    return std::nullopt;
  }

  const CodecHeader& header() const override { return header_; }

  std::expected<Raster, EngineError> decode() override {
    GrowingRaster raster(header_.width, header_.height);
    if (straight_rgba_) {
      if (auto error = read_scanlines(raster, nullptr)) return std::unexpected(std::move(*error));
      return std::move(raster).finish();
    }
    char reason[1024] = "";
    if (!TIFFRGBAImageOK(tif_, reason))
      return std::unexpected(unsupported_error(std::string("tiff: ") + reason));
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, tif_, 1, reason))
      return std::unexpected(decode_error(std::string("tiff: ") + reason));
    // Asking for the file's own orientation keeps the rows as stored, top row first; the orientation
    // is applied afterwards like any other picture's.
    image.req_orientation = image.orientation;
    const bool by_scanline = !TIFFIsTiled(tif_) && image.isContig != 0 &&
                             image.photometric != PHOTOMETRIC_YCBCR && image.put.contig != nullptr;
    auto error = by_scanline ? read_scanlines(raster, &image) : read_bands(raster, image);
    const bool has_alpha = image.alpha != 0;
    TIFFRGBAImageEnd(&image);
    if (error) return std::unexpected(std::move(*error));
    Raster picture = std::move(raster).finish();
    if (has_alpha) unpremultiply(picture.rgba);
    return picture;
  }

 private:
  // Rows come through libtiff's scanline interface, which keeps the codec's state from one row to the
  // next: a strip of any height costs a band of its samples, never the whole strip at once (a single
  // 16-bit strip of a picture at the pixel limit would be 2 GiB). Without `convert` the rows are 8-bit
  // RGBA with straight alpha, as the engine writes them, and are kept as stored: the RGBA interface
  // would premultiply them and lose the colour of translucent pixels.
  std::optional<EngineError> read_scanlines(GrowingRaster& raster, TIFFRGBAImage* convert) {
    const std::size_t scanline = std::size_t(TIFFScanlineSize64(tif_));
    if (scanline == 0 || (convert == nullptr && scanline != raster.stride()))
      return decode_error("tiff: unexpected row layout");
    const std::uint32_t band_rows =
        std::uint32_t(std::clamp<std::size_t>(kBandBytes / scanline, 1, header_.height));
    std::unique_ptr<std::uint8_t[]> band;
    if (convert != nullptr) band = std::make_unique_for_overwrite<std::uint8_t[]>(band_rows * scanline);
    for (std::uint32_t y = 0; y < header_.height; y += band_rows) {
      const std::uint32_t rows = std::min(band_rows, header_.height - y);
      for (std::uint32_t i = 0; i < rows; ++i) {
        std::uint8_t* row = convert != nullptr ? band.get() + i * scanline : raster.rows(y + i, y + i + 1);
        if (TIFFReadScanline(tif_, row, y + i, 0) < 0) return failure();
      }
      if (convert != nullptr)
        convert->put.contig(convert, reinterpret_cast<std::uint32_t*>(raster.rows(y, y + rows)), 0, y,
                            header_.width, rows, 0, 0, band.get());
    }
    return std::nullopt;
  }

  // Tiles, separate planes and subsampled colour go through libtiff's own reader one row of tiles or
  // one strip at a time. A band is committed only when the file could hold it, so a file that ends
  // early or declares far more than it holds costs the bands it held.
  std::optional<EngineError> read_bands(GrowingRaster& raster, TIFFRGBAImage& image) {
    std::uint32_t band_rows = 0;
    if (TIFFIsTiled(tif_))
      TIFFGetField(tif_, TIFFTAG_TILELENGTH, &band_rows);
    else
      TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &band_rows);
    band_rows = std::clamp<std::uint32_t>(band_rows, 1, header_.height);
    for (std::uint32_t y = 0; y < header_.height; y += band_rows) {
      const std::uint32_t rows = std::min(band_rows, header_.height - y);
      if (!band_held(y, rows)) return decode_error("tiff: unexpected end of file");
      image.row_offset = int(y);
      if (!TIFFRGBAImageGet(&image, reinterpret_cast<std::uint32_t*>(raster.rows(y, y + rows)), header_.width,
                            rows))
        return failure();
    }
    return std::nullopt;
  }

  // Whether the file holds every strip or tile of the band of `rows` rows from `top`, in every plane,
  // in enough bytes to expand to them where the compression bounds the expansion.
  bool band_held(std::uint32_t top, std::uint32_t rows) const {
    std::uint16_t planar = PLANARCONFIG_CONTIG, samples = 1, compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_COMPRESSION, &compression);
    const std::uint16_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    const bool tiled = TIFFIsTiled(tif_) != 0;
    std::uint32_t tile_width = header_.width;
    if (tiled) TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tile_width);
    tile_width = std::max<std::uint32_t>(tile_width, 1);
    const std::uint64_t piece_bytes = tiled ? TIFFTileSize64(tif_) : TIFFVStripSize64(tif_, rows);
    std::uint64_t held = 0, expanded = 0;
    for (std::uint16_t plane = 0; plane < planes; ++plane)
      for (std::uint32_t x = 0; x < header_.width; x += tile_width) {
        const std::uint32_t piece =
            tiled ? TIFFComputeTile(tif_, x, top, 0, plane) : TIFFComputeStrip(tif_, top, plane);
        int error = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif_, piece, &error);
        const std::uint64_t length = TIFFGetStrileByteCountWithErr(tif_, piece, &error);
        if (error != 0 || offset > bytes_.size() || length > bytes_.size() - offset) return false;
        held += length;
        expanded += piece_bytes;
      }
    const std::uint64_t ratio = max_expansion(compression);
    return ratio == 0 || expanded / ratio <= held;
  }

  // How many times its size a compressed piece can expand to, or 0 when the compression sets no
  // useful bound.
  static std::uint64_t max_expansion(std::uint16_t compression) {
    switch (compression) {
      case COMPRESSION_NONE: return 1;
      case COMPRESSION_PACKBITS: return 64;  // two bytes repeat one byte 128 times
      case COMPRESSION_LZW: return 3641;     // a 9-bit code at least, a 4096-byte string at most
      case COMPRESSION_ADOBE_DEFLATE:
      case COMPRESSION_DEFLATE: return kMaxDeflateExpansion;
      default: return 0;
    }
  }

  // libtiff hands alpha pictures over premultiplied, whatever the file stored.
  static void unpremultiply(std::vector<std::uint8_t>& pixels) {
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      const unsigned a = pixels[i + 3];
      if (a == 255) continue;
      for (int c = 0; c < 3; ++c)
        pixels[i + c] = a == 0 ? 0 : std::uint8_t(std::min(255u, (pixels[i + c] * 255u + a / 2) / a));
    }
  }

  EngineError failure() const {
    return decode_error("tiff: " + (message_.empty() ? std::string("cannot read the file") : message_));
  }

  static int on_error(TIFF*, void* self, const char* module, const char* format, va_list args) {
    auto* decoder = static_cast<TiffDecoder*>(self);
    if (decoder->message_.empty()) {
      char text[512];
      std::vsnprintf(text, sizeof text, format, args);
      decoder->message_ = module != nullptr && *module != 0 ? std::string(module) + ": " + text : text;
    }
    return 1;
  }
  static int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

  static tmsize_t on_read(thandle_t handle, void* out, tmsize_t size) {
    auto* self = static_cast<TiffDecoder*>(handle);
    if (size < 0) return 0;
    const std::size_t n = std::min<std::size_t>(std::size_t(size), self->bytes_.size() - self->position_);
    std::memcpy(out, self->bytes_.data() + self->position_, n);
    self->position_ += n;
    return tmsize_t(n);
  }
  static tmsize_t on_write(thandle_t, void*, tmsize_t) { return 0; }
  static toff_t on_seek(thandle_t handle, toff_t offset, int whence) {
    auto* self = static_cast<TiffDecoder*>(handle);
    std::uint64_t base = whence == SEEK_CUR ? self->position_ : whence == SEEK_END ? self->bytes_.size() : 0;
    const std::uint64_t target = base + offset;  // libtiff passes negative offsets as wrapped values
    if (target > self->bytes_.size()) return toff_t(-1);
    self->position_ = std::size_t(target);
    return target;
  }
  static int on_close(thandle_t) { return 0; }
  static toff_t on_size(thandle_t handle) { return static_cast<TiffDecoder*>(handle)->bytes_.size(); }
  static int on_map(thandle_t, void**, toff_t*) { return 0; }
  static void on_unmap(thandle_t, void*, toff_t) {}

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  TIFF* tif_ = nullptr;
  bool straight_rgba_ = false;
  std::string message_;
  CodecHeader header_;
};

}  // namespace

DecoderResult open_tiff(std::span<const std::uint8_t> bytes) { return open_with<TiffDecoder>(bytes); }

}  // namespace lv_engine::codecs
