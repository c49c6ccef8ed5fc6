// BMP, read here: the core, OS/2 and Windows headers up to version 5, palettes of 1 to 8 bits, 16-
// and 32-bit bit fields, 24-bit pixels and RLE4/RLE8 compression, bottom-up or top-down. Every offset
// and length read from the file is checked against the bytes present before it is used.

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <string>

#include "codecs/codec.hpp"

namespace lv_engine::codecs {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitfields = 3,
  kJpeg = 4,
  kPng = 5,
  kAlphaBitfields = 6
};
constexpr std::uint32_t kEmbeddedProfile = 0x4d424544;  // 'MBED'

// Run-length data paints at most about 128 pixels per byte; only skips (delta, end of line, end of
// picture) cover more. A picture that claims far more pixels than its data could paint is refused
// before its raster exists, so a tiny file cannot cost the memory of a huge one. Pictures up to the
// floor are always read, whatever their data.
constexpr std::uint64_t kRlePixelsAlwaysRead = std::uint64_t{1} << 24;
constexpr std::uint64_t kRlePixelsPerDataByte = 1024;

// One bit field. A field of n bits spans the full range: value v reads as round(v * 255 / (2^n - 1)),
// so that 4-bit 15 and 5-bit 31 both give 255 and the steps between stay even.
class Channel {
 public:
  explicit Channel(std::uint32_t mask = 0) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    bits_ = 32 - std::countl_zero(mask >> shift_);
    if (bits_ > kMaxTableBits) return;
    levels_.resize(std::size_t{1} << bits_);
    for (std::uint32_t v = 0; v < levels_.size(); ++v) levels_[v] = expand(v);
  }
  bool present() const { return bits_ != 0; }
  std::uint8_t scale(std::uint32_t pixel, std::uint8_t absent) const {
    if (bits_ == 0) return absent;
    const std::uint32_t v = (pixel & mask_) >> shift_;
    return levels_.empty() ? expand(v) : levels_[v];
  }

 private:
  // Wider fields are rare enough to be worked out per pixel rather than tabled.
  static constexpr int kMaxTableBits = 16;
  std::uint8_t expand(std::uint32_t v) const {
    const std::uint64_t max = (std::uint64_t{1} << bits_) - 1;
    return std::uint8_t((std::uint64_t{v} * 255 + max / 2) / max);
  }
  std::uint32_t mask_ = 0;
  int shift_ = 0;
  int bits_ = 0;
  std::vector<std::uint8_t> levels_;
};

class BmpDecoder final : public PictureDecoder {
 public:
  explicit BmpDecoder(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<EngineError> open() {
    std::uint32_t info_size = 0;
    if (!u32(10, data_offset_) || !u32(kFileHeaderSize, info_size))
      return decode_error("bmp: truncated header");
    if (info_size < 12 || kFileHeaderSize + info_size > bytes_.size())
      return decode_error("bmp: invalid header size");
    const std::size_t info = kFileHeaderSize;
    std::int32_t width = 0, height = 0;
    std::uint32_t colors_used = 0;
    if (info_size == 12) {  // OS/2 1.x and Windows 2.x core header
      width = u16_at(info + 4);
      height = std::int16_t(u16_at(info + 6));
      bit_count_ = u16_at(info + 10);
      palette_entry_size_ = 3;
    } else {
      if (info_size < 16) return decode_error("bmp: invalid header size");
      width = std::int32_t(u32_at(info + 4));
      height = std::int32_t(u32_at(info + 8));
      bit_count_ = u16_at(info + 14);
      if (info_size >= 20) compression_ = u32_at(info + 16);
      if (info_size >= 36) colors_used = u32_at(info + 32);
      const bool os2 = info_size == 16 || info_size == 64;
      if (os2 && (compression_ == kBitfields || compression_ == kJpeg))
        return unsupported_error("bmp: OS/2 Huffman and RLE24 compression");
      if (auto error = read_masks(info, info_size)) return error;
      read_profile(info, info_size);
    }
    if (compression_ == kJpeg || compression_ == kPng)
      return unsupported_error("bmp: embedded JPEG or PNG data");
    if (compression_ > kAlphaBitfields) return decode_error("bmp: unknown compression");
    const bool bit_count_ok = bit_count_ == 1 || bit_count_ == 2 || bit_count_ == 4 || bit_count_ == 8 ||
                              bit_count_ == 16 || bit_count_ == 24 || bit_count_ == 32;
    if (!bit_count_ok) return decode_error("bmp: invalid bit count");
    if ((compression_ == kRle8 && bit_count_ != 8) || (compression_ == kRle4 && bit_count_ != 4))
      return decode_error("bmp: compression does not match the bit count");
    if ((compression_ == kBitfields || compression_ == kAlphaBitfields) && bit_count_ != 16 &&
        bit_count_ != 32)
      return decode_error("bmp: bit fields need 16 or 32 bits per pixel");
    if (width < 0 || height == INT32_MIN) return decode_error("bmp: invalid size");
    top_down_ = height < 0;
    header_.width = std::uint32_t(width);
    header_.height = std::uint32_t(top_down_ ? -height : height);
    header_.source_bit_depth = 8;
    header_.has_alpha = run_length() ? !rle_paints_every_pixel() : alpha_.present();
    if (bit_count_ <= 8) return read_palette(info + info_size, colors_used);
    return std::nullopt;
  }

  const CodecHeader& header() const override { return header_; }

  std::expected<Raster, EngineError> decode() override {
    if (data_offset_ >= bytes_.size()) return std::unexpected(decode_error("bmp: no pixel data"));
    const auto data = pixel_data();
    if (run_length()) return decode_rle(data);
    const std::uint64_t row_bytes = (std::uint64_t{header_.width} * bit_count_ + 31) / 32 * 4;
    const std::uint64_t last_row = (std::uint64_t{header_.width} * bit_count_ + 7) / 8;
    // Checked before the raster exists: a header that promises more pixels than the file holds costs nothing.
    if (header_.height > 0 && row_bytes * (header_.height - 1) + last_row > data.size())
      return std::unexpected(decode_error("bmp: truncated pixel data"));
    Raster raster = make_raster(header_.width, header_.height);
    for (std::uint32_t row = 0; row < header_.height; ++row) {
      const std::uint8_t* in = data.data() + row * row_bytes;
      const std::uint32_t y = top_down_ ? row : header_.height - 1 - row;
      decode_row(in, raster.rgba.data() + std::size_t{y} * header_.width * 4);
    }
    return raster;
  }

 private:
  std::uint16_t u16_at(std::size_t at) const { return std::uint16_t(bytes_[at] | bytes_[at + 1] << 8); }
  std::uint32_t u32_at(std::size_t at) const {
    return std::uint32_t{u16_at(at)} | std::uint32_t{u16_at(at + 2)} << 16;
  }
  bool run_length() const { return compression_ == kRle8 || compression_ == kRle4; }
  std::span<const std::uint8_t> pixel_data() const {
    return data_offset_ < bytes_.size() ? bytes_.subspan(data_offset_) : std::span<const std::uint8_t>{};
  }

  bool u32(std::size_t at, std::uint32_t& out) const {
    if (at + 4 > bytes_.size()) return false;
    out = u32_at(at);
    return true;
  }

  std::optional<EngineError> read_masks(std::size_t info, std::uint32_t info_size) {
    if (compression_ != kBitfields && compression_ != kAlphaBitfields) {
      if (bit_count_ == 16) red_ = Channel(0x7c00), green_ = Channel(0x03e0), blue_ = Channel(0x001f);
      if (bit_count_ == 32) red_ = Channel(0xff0000), green_ = Channel(0xff00), blue_ = Channel(0xff);
      return std::nullopt;
    }
    // Version 2 and later headers hold the masks; the plain 40-byte header is followed by them.
    const std::size_t at = info + 40;
    const std::size_t count = compression_ == kAlphaBitfields || info_size >= 56 ? 4 : 3;
    masks_after_header_ = info_size < 52 ? count * 4 : 0;
    if (at + count * 4 > bytes_.size()) return decode_error("bmp: truncated bit fields");
    red_ = Channel(u32_at(at));
    green_ = Channel(u32_at(at + 4));
    blue_ = Channel(u32_at(at + 8));
    if (count == 4) alpha_ = Channel(u32_at(at + 12));
    return std::nullopt;
  }

  void read_profile(std::size_t info, std::uint32_t info_size) {
    if (info_size < 124 || u32_at(info + 56) != kEmbeddedProfile) return;
    const std::uint64_t offset = info + std::uint64_t{u32_at(info + 112)}, size = u32_at(info + 116);
    if (offset + size > bytes_.size()) return;
    header_.has_icc_profile = true;
    header_.icc_profile.assign(bytes_.begin() + std::ptrdiff_t(offset),
                               bytes_.begin() + std::ptrdiff_t(offset + size));
  }

  std::optional<EngineError> read_palette(std::size_t at, std::uint32_t colors_used) {
    at += masks_after_header_;
    std::size_t count = colors_used != 0 ? colors_used : std::size_t{1} << bit_count_;
    count = std::min<std::size_t>(count, 256);
    if (at + count * palette_entry_size_ > bytes_.size()) return decode_error("bmp: truncated palette");
    palette_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* e = bytes_.data() + at + i * palette_entry_size_;
      palette_[i] = {e[2], e[1], e[0], 255};
    }
    return std::nullopt;
  }

  // Indices past the palette's end draw black rather than reading beyond it.
  void put_index(std::uint8_t* out, unsigned index) const {
    static constexpr std::array<std::uint8_t, 4> kBlack{0, 0, 0, 255};
    const auto& c = index < palette_.size() ? palette_[index] : kBlack;
    std::memcpy(out, c.data(), 4);
  }

  void decode_row(const std::uint8_t* in, std::uint8_t* out) const {
    const std::uint32_t w = header_.width;
    switch (bit_count_) {
      case 1:
      case 2:
      case 4:
      case 8: {
        const unsigned per_byte = 8 / bit_count_, mask = (1u << bit_count_) - 1;
        for (std::uint32_t x = 0; x < w; ++x) {
          const unsigned shift = (per_byte - 1 - x % per_byte) * bit_count_;
          put_index(out + std::size_t{x} * 4, (in[x / per_byte] >> shift) & mask);
        }
        break;
      }
      case 24:
        for (std::uint32_t x = 0; x < w; ++x, in += 3, out += 4)
          out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 255;
        break;
      default: {
        const unsigned bytes = bit_count_ / 8;
        for (std::uint32_t x = 0; x < w; ++x, in += bytes, out += 4) {
          std::uint32_t p = in[0] | std::uint32_t{in[1]} << 8;
          if (bytes == 4) p |= std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
          out[0] = red_.scale(p, 0), out[1] = green_.scale(p, 0), out[2] = blue_.scale(p, 0),
          out[3] = alpha_.scale(p, 255);
        }
      }
    }
  }

  // Walks run-length data in stored order (bottom row first, or top row first when stored top-down)
  // and hands each run's part inside the picture to `paint(x, row, length, index_of)`, where
  // `index_of(i)` is the palette index of the run's i-th pixel. Runs past the right edge are clipped,
  // and data that ends early leaves the rest unpainted. Positions only move forward, so no pixel is
  // painted twice.
  template <class Paint>
  void walk_rle(std::span<const std::uint8_t> data, Paint&& paint) const {
    const bool four = compression_ == kRle4;
    std::uint64_t x = 0, row = 0;
    auto run = [&](unsigned count, auto index_of) {
      if (x < header_.width)
        paint(x, row, unsigned(std::min<std::uint64_t>(count, header_.width - x)), index_of);
      x += count;
    };
    std::size_t pos = 0;
    while (pos + 1 < data.size() && row < header_.height) {
      const unsigned count = data[pos], value = data[pos + 1];
      pos += 2;
      if (count > 0) {
        run(count, [&](unsigned i) { return four ? (i % 2 == 0 ? value >> 4 : value & 15) : value; });
      } else if (value == 0) {
        x = 0, ++row;
      } else if (value == 1) {
        break;
      } else if (value == 2) {
        if (pos + 1 >= data.size()) break;
        x += data[pos], row += data[pos + 1];
        pos += 2;
      } else {
        const std::size_t length = four ? (value + 1) / 2 : value;
        if (pos + length > data.size()) break;
        const std::uint8_t* literal = data.data() + pos;
        run(value, [&](unsigned i) -> unsigned {
          return four ? (i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 15) : literal[i];
        });
        pos += (length + 1) / 2 * 2;
      }
    }
  }

  bool rle_paints_every_pixel() const {
    std::uint64_t painted = 0;
    walk_rle(pixel_data(), [&](std::uint64_t, std::uint64_t, unsigned length, auto) { painted += length; });
    return painted == std::uint64_t{header_.width} * header_.height;
  }

  // Pixels the data never paints (skipped by delta, end-of-line and end-of-picture codes, or left
  // when the data ends early) are transparent.
  std::expected<Raster, EngineError> decode_rle(std::span<const std::uint8_t> data) {
    const std::uint64_t pixels = std::uint64_t{header_.width} * header_.height;
    if (pixels > kRlePixelsAlwaysRead && pixels > data.size() * kRlePixelsPerDataByte)
      return std::unexpected(decode_error("bmp: run-length data too short for the picture size"));
    Raster raster = make_raster(header_.width, header_.height);
    walk_rle(data, [&](std::uint64_t x, std::uint64_t row, unsigned length, auto index_of) {
      const std::uint64_t y = top_down_ ? row : header_.height - 1 - row;
      std::uint8_t* out = raster.rgba.data() + (y * header_.width + x) * 4;
      for (unsigned i = 0; i < length; ++i) put_index(out + std::size_t{i} * 4, index_of(i));
    });
    return raster;
  }

  std::span<const std::uint8_t> bytes_;
  std::uint32_t data_offset_ = 0;
  std::uint32_t compression_ = kRgb;
  std::uint16_t bit_count_ = 0;
  std::size_t palette_entry_size_ = 4;
  std::size_t masks_after_header_ = 0;
  bool top_down_ = false;
  Channel red_, green_, blue_, alpha_;
  std::vector<std::array<std::uint8_t, 4>> palette_;
  CodecHeader header_;
};

}  // namespace

DecoderResult open_bmp(std::span<const std::uint8_t> bytes) { return open_with<BmpDecoder>(bytes); }

}  // namespace lv_engine::codecs
