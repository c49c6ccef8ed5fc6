// TIFF through libtiff, written into a growable buffer that stands in for a file: uncompressed 8-bit
// RGBA with unassociated (straight) alpha, in strips of libtiff's default size.

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "encode/writers.hpp"

namespace lv_engine::encode {
namespace {

// The file that libtiff believes it writes. `position` may lie past the end of `bytes` after a
// seek; on_read then returns 0, and on_write fills the gap with zeros.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  std::size_t position = 0;
  std::string message;
};

MemoryFile& file_of(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t on_read(thandle_t handle, void* out, tmsize_t size) {
  MemoryFile& f = file_of(handle);
  if (size < 0 || f.position >= f.bytes.size()) return 0;
  const std::size_t n = std::min<std::size_t>(std::size_t(size), f.bytes.size() - f.position);
  std::memcpy(out, f.bytes.data() + f.position, n);
  f.position += n;
  return tmsize_t(n);
}
// Overwrites in place and grows the buffer only for what reaches past its end, because libtiff
// goes back to patch offsets it has already written.
tmsize_t on_write(thandle_t handle, void* data, tmsize_t size) {
  MemoryFile& f = file_of(handle);
  if (size < 0) return 0;
  if (f.position + std::size_t(size) > f.bytes.size()) f.bytes.resize(f.position + std::size_t(size));
  std::memcpy(f.bytes.data() + f.position, data, std::size_t(size));
  f.position += std::size_t(size);
  return size;
}
toff_t on_seek(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& f = file_of(handle);
  const std::uint64_t base = whence == SEEK_CUR ? f.position : whence == SEEK_END ? f.bytes.size() : 0;
  // The unsigned sum wraps back to the right place: at position 100, an offset of -20 arrives as
  // 2^64 - 20 and gives 80.
  f.position = std::size_t(base + offset);  // libtiff passes negative offsets as wrapped values
  return f.position;
}
// The buffer belongs to write_tiff and must outlive the handle, so closing releases nothing.
int on_close(thandle_t) { return 0; }
toff_t on_size(thandle_t handle) { return file_of(handle).bytes.size(); }
// 0 says that the file cannot be mapped, which leaves libtiff with the read callback.
int on_map(thandle_t, void**, toff_t*) { return 0; }
void on_unmap(thandle_t, void*, toff_t) {}

// Keeps the first message only, so that a follow-up error cannot hide the cause. Returning 1 tells
// libtiff that the error is dealt with, so its global handler is not called as well.
int on_error(TIFF*, void* handle, const char* module, const char* format, va_list args) {
  MemoryFile& f = file_of(handle);
  if (f.message.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    f.message = module != nullptr && *module != 0 ? std::string(module) + ": " + text : text;
  }
  return 1;
}
int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The order matters: the extra sample is checked against the samples per pixel, and the default
// strip size is computed from the width and sample layout set before it. The first field refused
// skips the rest.
bool write_fields_and_rows(TIFF* tif, const Raster& picture) {
  std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  const bool fields =
      TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, picture.width) &&
      TIFFSetField(tif, TIFFTAG_IMAGELENGTH, picture.height) && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4) && TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra) &&
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
      TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
      TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  if (!fields) return false;
  const std::size_t stride = std::size_t{picture.width} * 4;
  for (std::uint32_t y = 0; y < picture.height; ++y)
    if (TIFFWriteScanline(tif, const_cast<std::uint8_t*>(picture.rgba.data() + y * stride), y, 0) < 0)
      return false;
  // Called here and not left to TIFFClose, which returns nothing and so could not report a failure
  // this way.
  return TIFFWriteDirectory(tif) != 0;
}

}  // namespace

Written write_tiff(const Raster& picture) {
  MemoryFile file;
  // Room for the pixels plus some for the header and directory, so that the buffer need not be
  // regrown and copied as strips arrive.
  file.bytes.reserve(picture.rgba.size() + 4096);
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return std::unexpected(EngineError::encode("tiff: out of memory"));
  // The handlers belong to this one handle and get this call's `file`, so pictures written on
  // several threads keep their messages apart.
  TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, &file);
  // "w8" would be BigTIFF; a classic file holds the largest picture the engine accepts (1 GiB of pixels).
  TIFF* tif = TIFFClientOpenExt("picture", "wm", &file, on_read, on_write, on_seek, on_close, on_size, on_map,
                                on_unmap, options);
  // The open handle has its own copy of the settings, so the options can go whether or not opening
  // worked.
  TIFFOpenOptionsFree(options);
  bool written = tif != nullptr && write_fields_and_rows(tif, picture);
  if (tif != nullptr) TIFFClose(tif);
  // Looked at only after TIFFClose, which may still write and report an error through on_error;
  // any message makes the result a failure.
  written = written && file.message.empty();
  if (!written)
    return std::unexpected(
        EngineError::encode("tiff: " + (file.message.empty() ? std::string("cannot write") : file.message)));
  return std::move(file.bytes);
}

}  // namespace lv_engine::encode
