/*
 * Makes small encoded pictures for the decoder tests and reads the results back. A raster of RGBA
 * bytes goes through one of the encoders, which returns the whole file as bytes, and the decoded
 * raster can then be compared with the one it came from. PNG, JPEG, WebP, GIF and TIFF are written
 * by their libraries, while BMP files and the EXIF block are laid out byte by byte. Grey and
 * palette outputs take their value from the red channel.
 */
#include "test_pictures.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "lv_engine/decode.hpp"

namespace lv_engine::test {

// Colours follow the position and wrap at 256, so misplaced rows or columns show up: pixel (300,
// 10) gets red 44, green 10 and blue 54. Alpha is the same everywhere.
Raster gradient(std::uint32_t width, std::uint32_t height, std::uint8_t alpha) {
  Raster r{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &r.rgba[(std::size_t{y} * width + x) * 4];
      p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = std::uint8_t(x + y), p[3] = alpha;
    }
  return r;
}

Bytes png_bytes(const Raster& picture, const PngOptions& options) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, so it must be set before the calls
  // below that can fail; the jump is turned into an exception.
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png write failed");
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        // The pointer handed to libpng with the callback is the output vector, which grows with
        // every piece written.
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, picture.width, picture.height, options.bit_depth, options.color_type,
               options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);  // test pictures are made fast; their size does not matter
  // The profile and the EXIF block must be set before png_write_info, which writes the chunks that
  // precede the pixels.
  if (!options.icc_profile.empty())
    png_set_iCCP(png, info, "icc", 0, options.icc_profile.data(), png_uint_32(options.icc_profile.size()));
  if (!options.exif.empty())
    png_set_eXIf_1(png, info, png_uint_32(options.exif.size()), const_cast<png_bytep>(options.exif.data()));
  png_write_info(png, info);
  // The count follows from the colour type: 1 for grey, 2 for grey with alpha, 3 for RGB and 4 for
  // RGBA.
  const int channels = png_get_channels(png, info);
  const int bytes_per_sample = options.bit_depth == 16 ? 2 : 1;
  // Depths below 8 are given a full byte per sample here, more than their packed rows use; libpng
  // reads only the packed part.
  const std::size_t row_bytes = std::size_t{picture.width} * channels * bytes_per_sample + 1;
  // Each row is laid out once: libpng goes through all of them again for every interlace pass.
  std::vector<std::uint8_t> rows(row_bytes * picture.height, 0);
  std::vector<png_bytep> row_pointers(picture.height);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::uint8_t* row = row_pointers[y] = &rows[y * row_bytes];
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = &picture.rgba[(std::size_t{y} * picture.width + x) * 4];
      std::uint8_t samples[4];
      int n = 0;
      if (channels >= 3)
        samples[n++] = p[0], samples[n++] = p[1], samples[n++] = p[2];
      else
        samples[n++] = p[0];
      // Alpha is the last sample of a pixel and exists only for an even channel count.
      if (channels == 2 || channels == 4) samples[n++] = p[3];
      for (int c = 0; c < n; ++c) {
        if (options.bit_depth == 16) {
          // Writing the byte twice scales 8 bits to 16 exactly, 0x80 becoming 0x8080 and 255
          // becoming 65535, and makes the byte order irrelevant.
          row[(std::size_t{x} * channels + c) * 2] = samples[c];
          row[(std::size_t{x} * channels + c) * 2 + 1] = samples[c];
        } else if (options.bit_depth == 8) {
          row[std::size_t{x} * channels + c] = samples[c];
        } else {  // 1, 2 or 4 bits of grey
          const int per_byte = 8 / options.bit_depth;
          // Only the top bits of the sample are kept, so at 2 bits a grey of 200 becomes 3.
          const unsigned v = samples[c] >> (8 - options.bit_depth);
          // The leftmost pixel takes the highest bits. At 2 bits, x = 5 falls in byte 1 with a
          // shift of 4, so the value 3 adds 0x30. The OR relies on the rows starting out zeroed.
          row[x / per_byte] |= std::uint8_t(v << ((per_byte - 1 - x % per_byte) * options.bit_depth));
        }
      }
    }
  }
  png_write_image(png, row_pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Changes only the size the header claims and leaves the pixel data as it was, so a tiny file can
// announce a huge picture. The input must start with the signature and the IHDR chunk, whose width
// lies at byte 16 and height at byte 20, both big-endian.
Bytes with_png_size(Bytes png, std::uint32_t width, std::uint32_t height) {
  for (int i = 0; i < 4; ++i)
    png[16 + i] = std::uint8_t(width >> (24 - 8 * i)), png[20 + i] = std::uint8_t(height >> (24 - 8 * i));
  // The checksum covers the 4-byte chunk type and the 13 data bytes, 17 from byte 12 on. Without
  // the new value at byte 29 a decoder would reject the header as corrupt before looking at the
  // size.
  const std::uint32_t crc = std::uint32_t(crc32(0, png.data() + 12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
  return png;
}

// The value sits directly in the entry, low byte first, so orientation 6 is stored as 6, 0. The
// zeros after it pad the field and mark the end of the directory chain. The "Exif" prefix is not
// included because PNG stores the block without it; jpeg_bytes adds it.
Bytes exif_with_orientation(std::uint16_t value) {
  // Little-endian TIFF header, one IFD with one SHORT entry.
  return {'I',
          'I',
          42,
          0,
          8,
          0,
          0,
          0,
          1,
          0,
          0x12,
          0x01,
          3,
          0,
          1,
          0,
          0,
          0,
          std::uint8_t(value),
          std::uint8_t(value >> 8),
          0,
          0,
          0,
          0,
          0,
          0,
          0};
}

// The encoder produces a plain JPEG, which is then cut after its two-byte start marker so that the
// metadata segments can be put in between.
Bytes jpeg_bytes(const Raster& picture, const JpegOptions& options) {
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // Quality 95 without chroma subsampling keeps the loss small, so decoded colours stay close to
  // the input. A pitch of 0 means tightly packed rows.
  if (tjCompress2(tj, picture.rgba.data(), int(picture.width), 0, int(picture.height), TJPF_RGBA, &jpeg,
                  &size, options.grey ? TJSAMP_GRAY : TJSAMP_444, 95, 0) != 0)
    throw std::runtime_error(tjGetErrorStr2(tj));
  Bytes out(jpeg, jpeg + 2);  // SOI
  auto segment = [&](std::uint8_t marker, const std::string& id, const Bytes& body) {
    // The length counts its own two bytes but not the marker: a 6-byte id with a 10-byte body
    // gives 18. It is stored in 16 bits, so id and body together may have at most 65533 bytes.
    const std::size_t length = 2 + id.size() + body.size();
    out.insert(out.end(), {0xff, marker, std::uint8_t(length >> 8), std::uint8_t(length)});
    out.insert(out.end(), id.begin(), id.end());
    out.insert(out.end(), body.begin(), body.end());
  };
  // The explicit length keeps the two NUL bytes, at which a plain string literal would end.
  if (!options.exif.empty()) segment(0xe1, std::string("Exif\0\0", 6), options.exif);
  if (!options.icc_profile.empty()) {
    Bytes body{1, 1};  // chunk 1 of 1
    body.insert(body.end(), options.icc_profile.begin(), options.icc_profile.end());
    segment(0xe2, std::string("ICC_PROFILE\0", 12), body);
  }
  // Everything the encoder wrote after the start marker follows unchanged.
  out.insert(out.end(), jpeg + 2, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

Bytes webp_lossless_bytes(const Raster& picture) {
  std::uint8_t* data = nullptr;
  // Lossless coding keeps visible pixels exact, but the colour under fully transparent ones may
  // change. A failure returns size 0 and so gives an empty result.
  const std::size_t size = WebPEncodeLosslessRGBA(picture.rgba.data(), int(picture.width),
                                                  int(picture.height), int(picture.width * 4), &data);
  Bytes out(data, data + size);
  // The buffer belongs to libwebp, so it is copied first and released with the library's own
  // function.
  WebPFree(data);
  return out;
}

// The frame's rows in the order an interlaced file stores them: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::vector<std::uint32_t> gif_row_order(std::uint32_t height, bool interlaced) {
  // For 10 interlaced rows the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9; without interlacing a single
  // pass counts straight up.
  std::vector<std::uint32_t> order;
  const std::uint32_t starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
    for (std::uint32_t y = interlaced ? starts[pass] : 0; y < height; y += interlaced ? steps[pass] : 1)
      order.push_back(y);
  return order;
}

Bytes gif_bytes(const Raster& picture, const GifOptions& options) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(
      &out,
      [](GifFileType* g, const GifByteType* data, int n) {
        auto* o = static_cast<Bytes*>(g->UserData);
        o->insert(o->end(), data, data + n);
        // giflib takes any count other than the one requested as a failed write.
        return n;
      },
      &error);
  GifColorType colors[256];
  // Entry i is the grey of value i, so the red byte of a pixel serves directly as its palette
  // index.
  for (int i = 0; i < 256; ++i) colors[i] = {GifByteType(i), GifByteType(i), GifByteType(i)};
  ColorMapObject* map = GifMakeMapObject(256, colors);
  // Zero means the screen is as large as the picture. A larger screen together with left and top
  // places the frame inside an uncovered border.
  const std::uint32_t screen_width = options.screen_width != 0 ? options.screen_width : picture.width;
  const std::uint32_t screen_height = options.screen_height != 0 ? options.screen_height : picture.height;
  EGifPutScreenDesc(gif, int(screen_width), int(screen_height), 8, 0, map);
  EGifPutImageDesc(gif, int(options.left), int(options.top), int(picture.width), int(picture.height),
                   options.interlaced, nullptr);
  std::vector<GifPixelType> line(picture.width);
  // giflib stores lines in the order they arrive and only records the interlace flag, so the rows
  // have to be handed over already reordered.
  for (const std::uint32_t y : gif_row_order(picture.height, options.interlaced)) {
    for (std::uint32_t x = 0; x < picture.width; ++x)
      line[x] = picture.rgba[(std::size_t{y} * picture.width + x) * 4];
    EGifPutLine(gif, line.data(), int(picture.width));
  }
  // Closing writes the trailer, so the output is complete only from here on. The colour map is
  // freed separately because giflib works on its own copy.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// Takes the header size, masks, palette and raw pixels as given, without checking that they agree,
// so unusual header variants can be made too. The parts are appended in file order, and offsets
// and sizes are filled in once they are known.
Bytes bmp_bytes(const BmpOptions& options) {
  Bytes out(14 + options.header_size, 0);
  // Stores the low bytes of the value, lowest first; the output must already reach that far.
  auto put = [&](std::size_t at, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
  };
  constexpr std::size_t info = 14;
  put(info, options.header_size, 4);
  // The 12-byte header has 16-bit width and height, which moves the fields after them forward.
  if (options.header_size == 12) {
    put(info + 4, std::uint32_t(options.width), 2), put(info + 6, std::uint32_t(options.height), 2);
    put(info + 8, 1, 2), put(info + 10, options.bit_count, 2);
  } else {
    // A negative height goes through the cast as two's complement, the BMP sign for rows stored
    // top-down.
    put(info + 4, std::uint32_t(options.width), 4), put(info + 8, std::uint32_t(options.height), 4);
    put(info + 12, 1, 2), put(info + 14, options.bit_count, 2);
    if (options.header_size >= 40) {
      put(info + 16, options.compression, 4), put(info + 20, std::uint32_t(options.pixels.size()), 4);
      put(info + 32, std::uint32_t(options.palette.size()), 4);
    }
  }
  // With a 40-byte header the masks follow it and need extra room, while longer headers contain
  // them. Either way they start 40 bytes into the header, at byte 54 of the file.
  if (options.header_size <= 40) out.resize(out.size() + 4 * options.masks.size());
  for (std::size_t i = 0; i < options.masks.size(); ++i) put(info + 40 + 4 * i, options.masks[i], 4);
  // The 12-byte header goes with 3-byte palette entries, the others with 4, the last byte staying
  // 0. A colour 0xRRGGBB is stored as blue, green, red.
  const std::size_t entry = options.header_size == 12 ? 3 : 4;
  for (std::uint32_t colour : options.palette) {
    out.resize(out.size() + entry);
    put(out.size() - entry, colour, 3);
  }
  // The pixel offset can only be taken now, with masks and palette in place and the pixels not yet
  // added; with a 40-byte header and neither of them it is 54.
  put(10, std::uint32_t(out.size()), 4);
  out.insert(out.end(), options.pixels.begin(), options.pixels.end());
  out[0] = 'B', out[1] = 'M';
  put(2, std::uint32_t(out.size()), 4);
  return out;
}

Bytes bmp24_bytes(const Raster& picture) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
  const std::size_t row = (std::size_t{picture.width} * 3 + 3) / 4 * 4;
  Bytes pixels(row * picture.height, 0);
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      // The file's first row is the picture's bottom one, hence the reversed index.
      const auto* p = &picture.rgba[(std::size_t{picture.height - 1 - y} * picture.width + x) * 4];
      std::uint8_t* q = &pixels[y * row + std::size_t{x} * 3];
      q[0] = p[2], q[1] = p[1], q[2] = p[0];
    }
  return bmp_bytes(
      {.width = std::int32_t(picture.width), .height = std::int32_t(picture.height), .pixels = pixels});
}

// Writes through a scratch file, which is read back and removed. Depending on the options the
// samples are stored in strips or square tiles, interleaved or one plane after the other.
Bytes tiff_bytes(const Raster& picture, const TiffOptions& options) {
  std::string name = ::testing::TempDir() + "lv_tiff_XXXXXX";
  // Replaces the X characters in the name itself, so the name is the real path afterwards.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("cannot make a scratch file");
  TIFF* tif = TIFFFdOpen(fd, name.c_str(), "w");
  if (tif == nullptr) throw std::runtime_error("tiff open failed");
  const int samples = options.samples;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, picture.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, picture.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, options.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, options.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, options.deflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
  if (options.deflate) TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
  if (samples == 4) {
    // Declares the fourth sample as straight alpha, so readers do not treat the colours as
    // premultiplied.
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  // The height of one strip or tile row: a tile side wins over rows_per_strip, and with neither
  // the whole picture is one strip.
  const std::uint32_t band_rows = options.tile_side != 0        ? options.tile_side
                                  : options.rows_per_strip != 0 ? options.rows_per_strip
                                                                : picture.height;
  if (options.tile_side != 0) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, options.tile_side);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, options.tile_side);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, band_rows);
  }
  // Samples of one plane (or all, interleaved) for `rows` rows from `top`, `columns` pixels from `left`,
  // padded to `width` x `rows` as tiles need.
  const int bytes_per_sample = options.bits / 8;
  auto samples_of = [&](std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t rows,
                        int plane) {
    const int per_pixel = options.planar ? 1 : samples;
    std::vector<std::uint8_t> out(std::size_t{width} * rows * per_pixel * bytes_per_sample);
    std::size_t at = 0;
    for (std::uint32_t y = top; y < top + rows; ++y)
      for (std::uint32_t x = left; x < left + width; ++x)
        for (int s = 0; s < per_pixel; ++s) {
          // Tiles keep their full size at the right and bottom edges. With 64-pixel tiles and a
          // width of 100, the second tile has 36 real columns and 28 filled with zeros.
          const bool inside = x < picture.width && y < picture.height;
          const std::uint8_t v =
              inside ? picture.rgba[(std::size_t{y} * picture.width + x) * 4 + (options.planar ? plane : s)]
                     : 0;
          // A 16-bit sample repeats its byte, so it has the same value in either byte order.
          for (int b = 0; b < bytes_per_sample; ++b) out[at++] = v;
        }
    return out;
  };
  const int planes = options.planar ? samples : 1;
  for (int plane = 0; plane < planes; ++plane)
    for (std::uint32_t top = 0; top < picture.height; top += band_rows) {
      if (options.tile_side == 0) {
        // The last strip holds only the rows that are left: 100 rows in strips of 30 give 30, 30,
        // 30 and 10.
        const std::uint32_t rows = std::min(band_rows, picture.height - top);
        auto strip = samples_of(0, top, picture.width, rows, plane);
        // With separate planes the strips of each plane are numbered after those of the one
        // before, which TIFFComputeStrip accounts for.
        TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, top, std::uint16_t(plane)), strip.data(),
                              tmsize_t(strip.size()));
        continue;
      }
      // Tiles are square, so the band height serves as the column step as well.
      for (std::uint32_t left = 0; left < picture.width; left += band_rows) {
        auto tile = samples_of(left, top, band_rows, band_rows, plane);
        TIFFWriteTile(tif, tile.data(), left, top, 0, std::uint16_t(plane));
      }
    }
  // Closing writes the directory and closes the descriptor, so it must come before the file is
  // read back.
  TIFFClose(tif);
  Bytes out = read_bytes(name);
  std::filesystem::remove(name);
  return out;
}

// A decoding failure is recorded without ending the test, and the caller then goes on with an
// empty raster.
Raster decoded(const Bytes& bytes) {
  auto picture = decode_bytes(bytes, {});
  EXPECT_TRUE(picture) << picture.error().text();
  return picture ? std::move(picture->raster) : Raster{};
}

// Averages over all bytes, alpha included: differences of 0, 2, 2 and 0 give 1.0. Unequal sizes
// are reported, after which only the common length is compared. The divisor is at least 1, so two
// empty pictures give 0.
double mean_difference(const Raster& a, const Raster& b) {
  EXPECT_EQ(a.rgba.size(), b.rgba.size());
  double sum = 0;
  for (std::size_t i = 0; i < std::min(a.rgba.size(), b.rgba.size()); ++i)
    sum += std::abs(int(a.rgba[i]) - b.rgba[i]);
  return sum / double(std::max<std::size_t>(a.rgba.size(), 1));
}

// A file that cannot be opened gives empty bytes, not an error.
Bytes read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Needs a running test, whose suite and name form the directory, so equal file names in different
// tests do not collide. An existing file is replaced.
std::filesystem::path write_temp(const std::string& name, const Bytes& bytes) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const auto dir = std::filesystem::path(::testing::TempDir()) / "lv_engine_tests" / info->test_suite_name() /
                   info->name();
  std::filesystem::create_directories(dir);
  const auto path = dir / name;
  // The stream is a temporary that closes at the end of the statement, so the contents are written
  // out before the path is returned.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

}  // namespace lv_engine::test
