#pragma once
// Small pictures made in the tests, encoded with the same libraries the decoder reads them with.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lv_engine/raster.hpp"

namespace lv_engine::test {

using Bytes = std::vector<std::uint8_t>;

// Every pixel distinct: R = x, G = y, B = x + y, A = `alpha`.
Raster gradient(std::uint32_t width, std::uint32_t height, std::uint8_t alpha = 255);

struct PngOptions {
  int color_type = 6;  // PNG_COLOR_TYPE_RGB_ALPHA
  int bit_depth = 8;
  Bytes icc_profile{};  // written as an iCCP chunk when not empty
  Bytes exif{};         // written as an eXIf chunk before the pixels when not empty
  bool interlaced = false;
};
// Grey types take the red channel; 16-bit samples repeat the byte.
Bytes png_bytes(const Raster& picture, const PngOptions& options = {});
// Rewrites the PNG header's size, with a valid checksum: a header that promises far more than the file holds.
Bytes with_png_size(Bytes png, std::uint32_t width, std::uint32_t height);

struct JpegOptions {
  bool grey = false;
  Bytes exif{};         // an APP1 "Exif" segment body (TIFF structure) when not empty
  Bytes icc_profile{};  // APP2 "ICC_PROFILE" segment when not empty
};
Bytes jpeg_bytes(const Raster& picture, const JpegOptions& options = {});

// A TIFF structure holding only the orientation tag.
Bytes exif_with_orientation(std::uint16_t value);

Bytes webp_lossless_bytes(const Raster& picture);

struct GifOptions {
  std::uint32_t screen_width = 0;  // 0: the frame's own size
  std::uint32_t screen_height = 0;
  std::uint32_t left = 0;  // where the frame sits on the screen
  std::uint32_t top = 0;
  bool interlaced = false;
};
// One frame over a grey palette: each pixel's index (and grey level) is its red channel.
Bytes gif_bytes(const Raster& picture, const GifOptions& options = {});

struct TiffOptions {
  int bits = 8;                      // 8 or 16 per sample; 16-bit samples repeat the byte
  int samples = 4;                   // 1 grey (the red channel), 3 RGB, 4 RGBA with straight alpha
  std::uint32_t rows_per_strip = 0;  // 0: the whole picture in one strip
  std::uint32_t tile_side = 0;       // square tiles of this side instead of strips when not 0
  bool planar = false;               // one plane per sample instead of interleaved samples
  bool deflate = false;
};
Bytes tiff_bytes(const Raster& picture, const TiffOptions& options = {});

struct BmpOptions {
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative: rows stored top row first
  std::uint16_t bit_count = 24;
  std::uint32_t compression = 0;         // 0 none, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha
  std::uint32_t header_size = 40;        // 12 (core), 16 (OS/2), 40, 52, 56, 108 or 124
  std::vector<std::uint32_t> masks{};    // after a 40-byte header, inside a larger one
  std::vector<std::uint32_t> palette{};  // 0xRRGGBB entries, counted in the header's colours-used
  Bytes pixels{};                        // the pixel data exactly as stored
};
// A BMP file laid out as `options` says; nothing is checked, so it may lie about its contents.
Bytes bmp_bytes(const BmpOptions& options);
// The picture as a plain 24-bit BMP, bottom row first.
Bytes bmp24_bytes(const Raster& picture);

// `bytes` through decode_bytes; a failure fails the test and gives an empty raster.
Raster decoded(const Bytes& bytes);

// The mean absolute difference of the two rasters' bytes; rasters of different sizes fail the test.
double mean_difference(const Raster& a, const Raster& b);

Bytes read_bytes(const std::filesystem::path& path);
// Writes `bytes` to a new file called `name` in the test's scratch folder.
std::filesystem::path write_temp(const std::string& name, const Bytes& bytes);

}  // namespace lv_engine::test
