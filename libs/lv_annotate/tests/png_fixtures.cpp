/*
 * Builds PNG files in memory by two routes. png_file hands a grid of pixels to libpng, while the
 * other makers assemble the bytes themselves on top of a shared signature and header, using zlib
 * for checksums and pixel data. Chunks are appended straight to the growing file, so the order of
 * the calls is the order of the chunks in it.
 */
#include "png_fixtures.hpp"

#include <png.h>
#include <zlib.h>

#include <stdexcept>

#include "lv_base/base64.hpp"

namespace lv_annotate::raster::testing {
namespace {

// Most significant byte first, as PNG stores its integers: 1000 becomes 0, 0, 3, 232.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The checksum covers the type and the data but not the length, so those two are joined in `body`
// first. The array of five is four letters and a terminator, which is left out.
void put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), body.begin(), body.end());
  put_u32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

std::vector<std::uint8_t> signature_and_header(std::uint32_t width, std::uint32_t height,
                                               std::uint8_t bit_depth, std::uint8_t colour_type) {
  std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  put_u32(header, width);
  put_u32(header, height);
  // The three zeros are the compression, filter and interlace methods, which bring the header to
  // its fixed 13 bytes.
  header.insert(header.end(), {bit_depth, colour_type, 0, 0, 0});  // no interlacing
  put_chunk(file, "IHDR", header);
  return file;
}

}  // namespace

std::vector<std::uint8_t> png_file(std::uint32_t width, std::uint32_t height,
                                   const std::function<Rgba(std::uint32_t x, std::uint32_t y)>& colour) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Rgba c = colour(x, y);
      std::uint8_t* p = &pixels[(std::size_t{y} * width + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // Without a buffer this call only works out the size; the second one writes into a buffer of
  // that size. A row stride of 0 means rows packed without gaps.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  std::vector<std::uint8_t> file(size);
  if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  file.resize(size);
  return file;
}

std::vector<std::uint8_t> raw_png(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
                                  std::uint8_t colour_type, const std::vector<std::uint8_t>& scanlines) {
  std::vector<std::uint8_t> file = signature_and_header(width, height, bit_depth, colour_type);
  // The worst-case length serves as capacity; compress then overwrites `size` with the length it
  // really wrote.
  uLongf size = compressBound(static_cast<uLong>(scanlines.size()));
  std::vector<std::uint8_t> compressed(size);
  if (compress(compressed.data(), &size, scanlines.data(), static_cast<uLong>(scanlines.size())) != Z_OK)
    throw std::runtime_error("compress");
  compressed.resize(size);
  put_chunk(file, "IDAT", compressed);
  put_chunk(file, "IEND", {});
  return file;
}

std::vector<std::uint8_t> header_only_png(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> file = signature_and_header(width, height, 8, 6);
  // Announces 1000 bytes of pixel data, none of which follow: the file ends after 41 bytes.
  put_u32(file, 1000);
  file.insert(file.end(), {'I', 'D', 'A', 'T'});
  return file;
}

std::vector<std::uint8_t> black_bilevel_png(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> file = signature_and_header(width, height, 1, 0);
  // Each row: filter byte 0, then the packed bits, all zero.
  const std::vector<std::uint8_t> row(1 + (std::size_t{width} + 7) / 8, 0);
  z_stream z{};
  if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
  std::vector<std::uint8_t> compressed;
  std::uint8_t out[1 << 16];
  // One pass more than there are rows: the last brings no input and only finishes the stream.
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = const_cast<Bytef*>(row.data());
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    // A full output buffer may mean that more is pending, so deflate is called again until it
    // leaves room.
    do {
      z.next_out = out;
      z.avail_out = sizeof out;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.insert(compressed.end(), out, out + (sizeof out - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  put_chunk(file, "IDAT", compressed);
  put_chunk(file, "IEND", {});
  return file;
}

std::string png_data_url(const std::vector<std::uint8_t>& png) {
  return "data:image/png;base64," + lv_base::base64_encode(png);
}

}  // namespace lv_annotate::raster::testing
