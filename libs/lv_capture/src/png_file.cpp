/*
 * Decodes a PNG with libpng's simplified API in two steps: the header gives the size, then the
 * pixels are read into a buffer allocated for it. Each failure comes back as text.
 */
#include "png_file.hpp"

#include <png.h>

#include <cstdint>

namespace lv_capture {
namespace {

// Larger than any X screen (32767 px a side) would allow in area only at absurd sizes.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

}  // namespace

std::expected<Picture, std::string> read_png(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    std::string text = image.message;
    png_image_free(&image);
    return std::unexpected(std::move(text));
  }
  // The product is taken in 64 bits so it cannot wrap; the limit of 2^28 pixels means at most 1
  // GiB of RGBA.
  if (std::uint64_t{image.width} * image.height > kMaxPixels) {
    png_image_free(&image);
    return std::unexpected("the picture is larger than any screen");
  }
  // Must be set before PNG_IMAGE_SIZE, which computes the buffer size from the format.
  image.format = PNG_FORMAT_RGBA;
  Picture picture{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    std::string text = image.message;
    png_image_free(&image);
    return std::unexpected(std::move(text));
  }
  return picture;
}

}  // namespace lv_capture
