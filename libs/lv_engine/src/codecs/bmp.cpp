// BMP, read here: the core, OS/2 and Windows headers up to version 5, palettes of 1 to 8 bits, 16-
// and 32-bit bit fields, 24-bit pixels and RLE4/RLE8 compression. Every offset and length read from
// the file is checked against the bytes present before it is used.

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

struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    bits = 32 - std::countl_zero(m >> shift);
  }
  std::uint8_t scale(std::uint32_t pixel, std::uint8_t absent) const {
    if (bits == 0) return absent;
    const std::uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return std::uint8_t(v >> (bits - 8));
    return std::uint8_t(v * 255 / ((1u << bits) - 1));
  }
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
    if (top_down_ && (compression_ == kRle8 || compression_ == kRle4))
      return decode_error("bmp: top-down RLE");
    header_.width = std::uint32_t(width);
    header_.height = std::uint32_t(top_down_ ? -height : height);
    header_.source_bit_depth = 8;
    header_.has_alpha = alpha_.bits != 0;
    if (bit_count_ <= 8) return read_palette(info + info_size, colors_used);
    return std::nullopt;
  }

  const CodecHeader& header() const override { return header_; }

  std::expected<Raster, EngineError> decode() override {
    if (data_offset_ >= bytes_.size()) return std::unexpected(decode_error("bmp: no pixel data"));
    const auto data = bytes_.subspan(data_offset_);
    if (compression_ == kRle8 || compression_ == kRle4) return decode_rle(data);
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

  // Run-length data, bottom row first. Pixels the data skips stay black; runs past the right edge
  // are clipped; data that ends early leaves the rest of the picture black.
  std::expected<Raster, EngineError> decode_rle(std::span<const std::uint8_t> data) {
    Raster raster = make_raster(header_.width, header_.height);
    for (std::size_t i = 3; i < raster.rgba.size(); i += 4) raster.rgba[i] = 255;
    const bool four = compression_ == kRle4;
    std::uint64_t x = 0, y = 0;
    auto put = [&](unsigned index) {
      if (x < header_.width && y < header_.height)
        put_index(raster.rgba.data() + ((header_.height - 1 - y) * std::uint64_t{header_.width} + x) * 4,
                  index);
      ++x;
    };
    std::size_t pos = 0;
    while (pos + 1 < data.size() && y < header_.height) {
      const unsigned count = data[pos], value = data[pos + 1];
      pos += 2;
      if (count > 0) {
        for (unsigned i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
      } else if (value == 0) {
        x = 0, ++y;
      } else if (value == 1) {
        break;
      } else if (value == 2) {
        if (pos + 1 >= data.size()) break;
        x += data[pos], y += data[pos + 1];
        pos += 2;
      } else {
        const std::size_t length = four ? (value + 1) / 2 : value;
        if (pos + length > data.size()) break;
        for (unsigned i = 0; i < value; ++i) {
          const std::uint8_t b = data[pos + (four ? i / 2 : i)];
          put(four ? (i % 2 == 0 ? b >> 4 : b & 15) : b);
        }
        pos += (length + 1) / 2 * 2;
      }
    }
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
