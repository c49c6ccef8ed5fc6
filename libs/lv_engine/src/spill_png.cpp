/*
 * Converts between a Raster and a PNG stream through libpng's simplified API, where one png_image
 * carries size, format and error text from call to call. Writing hands over the pixels in one
 * call. Reading takes the header first, checks its size against the limit, and only then allocates
 * and decodes.
 */
#include "spill_png.hpp"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "lv_engine/decode.hpp"

namespace lv_engine {
namespace {

// Frees libpng's read state on every early return.
struct ImageReader {
  png_image image{};
  ImageReader() { image.version = PNG_IMAGE_VERSION; }
  ~ImageReader() { png_image_free(&image); }
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::expected<void, EngineError> write_spill_png(std::FILE* out, const Raster& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  image.flags = PNG_IMAGE_FLAG_FAST;  // speed over size: these files are rarely read back
  const bool written = png_image_write_to_stdio(&image, out, 0, picture.rgba.data(), 0, nullptr) != 0;
  std::string message = image.message;
  png_image_free(&image);
  if (!written) return std::unexpected(EngineError::encode(std::move(message)));
  // Bytes still buffered are written out here, so a full disk may show only now.
  if (std::fflush(out) != 0) return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno)));
  return {};
}

std::expected<Raster, EngineError> read_spill_png(const std::filesystem::path& path,
                                                  std::uint64_t max_pixels) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno, path.string())));
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "rb"));
  if (!file) {
    // Saved first, as close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return std::unexpected(EngineError::io(lv_base::IoError::from_errno(error, path.string())));
  }
  ImageReader reader;
  if (png_image_begin_read_from_stdio(&reader.image, file.get()) == 0) {
    return std::unexpected(EngineError::decode(reader.image.message));
  }
  Raster picture;
  picture.width = reader.image.width;
  picture.height = reader.image.height;
  if (auto error = check_pixel_limit(picture.width, picture.height, max_pixels))
    return std::unexpected(std::move(*error));
  // Set after the header is read, this has libpng convert the file's own format to four bytes a
  // pixel: 100 by 50 needs 20,000 bytes.
  reader.image.format = PNG_FORMAT_RGBA;
  picture.rgba.resize(picture.pixel_count() * 4);
  if (png_image_finish_read(&reader.image, nullptr, picture.rgba.data(), 0, nullptr) == 0) {
    return std::unexpected(EngineError::decode(reader.image.message));
  }
  return picture;
}

}  // namespace lv_engine
