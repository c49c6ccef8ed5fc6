#pragma once
// What every raster codec offers the decoding driver: a decoder opened on bytes in memory that reads
// the header first (size, orientation, profile, colour facts) and decodes the pixels only when asked,
// so that the pixel limit can be checked before any pixel memory exists.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lv_base/regular_file.hpp"
#include "lv_engine/error.hpp"
#include "lv_engine/raster.hpp"

namespace lv_engine::codecs {

struct CodecHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t exif_orientation = 1;      // 1 to 8; 1 when absent or unreadable
  std::vector<std::uint8_t> icc_profile;  // empty when the file carries none
  bool has_icc_profile = false;           // a profile chunk was present, even an empty one
  std::uint8_t source_bit_depth = 8;
  bool has_alpha = false;
};

class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;
  virtual const CodecHeader& header() const = 0;
  // Decodes every pixel to upright-as-stored 8-bit straight RGBA; called at most once.
  virtual std::expected<Raster, EngineError> decode() = 0;
  // Lets `decode` return the picture reduced by a fraction it can skip cheaply while decoding, as long
  // as the result is still at least `min_width` x `min_height` (as stored). Formats without such a
  // shortcut decode at full size.
  virtual void allow_reduction(std::uint32_t /*min_width*/, std::uint32_t /*min_height*/) {}
};

using DecoderResult = std::expected<std::unique_ptr<PictureDecoder>, EngineError>;

// A `Decoder` made from `args` once its `open()` has read the header without an error.
template <class Decoder, class... Args>
DecoderResult open_with(Args&&... args) {
  auto decoder = std::make_unique<Decoder>(std::forward<Args>(args)...);
  if (auto error = decoder->open()) return std::unexpected(std::move(*error));
  return decoder;
}

// Each opens a decoder on `bytes`, which must outlive it, and reads the header.
// For PNG the bytes may still be arriving: `arrived(n)` waits until at least n are there or no more
// will come and returns how many are there; without it all of `bytes` is there.
DecoderResult open_png(std::span<const std::uint8_t> bytes,
                       std::function<std::size_t(std::size_t)> arrived = {});
DecoderResult open_jpeg(std::span<const std::uint8_t> bytes);
// A JPEG read from `file` as the decoder goes, which must outlive the decoder: the file's bytes are
// never all in memory at once.
DecoderResult open_jpeg_file(const lv_base::RegularFile& file);
// A GIF frame may be larger than the picture (its logical screen); `max_pixels` bounds the frame too.
DecoderResult open_gif(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels);
DecoderResult open_webp(std::span<const std::uint8_t> bytes);
DecoderResult open_tiff(std::span<const std::uint8_t> bytes);
DecoderResult open_bmp(std::span<const std::uint8_t> bytes);

inline EngineError decode_error(std::string message) {
  return from_codec({CodecError::Kind::decoding, std::move(message)});
}
inline EngineError unsupported_error(std::string message) {
  return from_codec({CodecError::Kind::unsupported, std::move(message)});
}

// An RGBA raster of the given size; the caller has already checked the pixel limit.
inline Raster make_raster(std::uint32_t width, std::uint32_t height) {
  Raster r;
  r.width = width;
  r.height = height;
  r.rgba.resize(std::size_t{width} * height * 4);
  return r;
}

// Deflate cannot expand its input more than 1032 times (two one-bit codes for a 258-byte match): a
// floor on the compressed bytes a picture of a given size needs.
inline constexpr std::uint64_t kMaxDeflateExpansion = 1032;

// A raster whose rows come into being as a decoder reaches them. The whole picture is reserved up
// front but left untouched, so a file that ends early costs the rows it held rather than the size its
// header promised.
class GrowingRaster {
 public:
  GrowingRaster(std::uint32_t width, std::uint32_t height) : raster_{width, height, {}} {
    raster_.rgba.reserve(std::size_t{width} * height * 4);
  }
  std::size_t stride() const { return std::size_t{raster_.width} * 4; }
  // Makes the rows up to `end` (exclusive) exist, new ones transparent black, and returns row `first`.
  std::uint8_t* rows(std::uint32_t first, std::uint32_t end) {
    if (raster_.rgba.size() < end * stride()) {
      make_pages(end * stride());
      raster_.rgba.resize(end * stride());
    }
    return raster_.rgba.data() + first * stride();
  }
  // The whole picture; rows never reached stay transparent black.
  Raster finish() && {
    rows(0, raster_.height);
    return std::move(raster_);
  }

 private:
  // The pages for the next MiB of rows in one call, where zeroing them page by page would take a fault
  // for each, which costs more than the zeroing in a virtual machine. A file that ends early has cost
  // at most that MiB more.
  void make_pages(std::size_t wanted) {
    if (wanted <= made_) return;
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const std::size_t upto = std::min(raster_.rgba.capacity(), wanted + kPagesAhead);
    const auto base = reinterpret_cast<std::uintptr_t>(raster_.rgba.data());
    const std::uintptr_t from = (base + made_) / page * page;
    ::madvise(reinterpret_cast<void*>(from), base + upto - from, MADV_POPULATE_WRITE);
    made_ = upto;
  }

  static constexpr std::size_t kPagesAhead = std::size_t{1} << 20;
  Raster raster_;
  std::size_t made_ = 0;  // bytes of the reserved buffer whose pages exist
};

}  // namespace lv_engine::codecs
