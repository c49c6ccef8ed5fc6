/*
 * Turns the reader's clipboard pixels into a picture whose rows are packed at 4 bytes a pixel. The
 * reader's claimed size is checked against the buffer with overflow-aware arithmetic before a byte
 * is copied; then the buffer is either moved out whole or repacked row by row.
 */
#include "lv_capture/clipboard.hpp"

#include <limits>

namespace lv_capture {
namespace {

// Stands for a size that cannot be represented; it exceeds any real buffer, and callers test for
// it.
constexpr std::size_t no_size = std::numeric_limits<std::size_t>::max();

// a × b, or no_size when it does not fit.
std::size_t product(std::size_t a, std::size_t b) {
  if (a != 0 && b > no_size / a) return no_size;
  return a * b;
}

// The bytes that width × height pixels in rows of `row_bytes` need: every row but the last in full.
std::size_t needed_bytes(const ClipboardPixels& pixels) {
  const std::size_t packed_row = product(pixels.width, 4);
  // Zero height must leave here, or height - 1 below would wrap around.
  if (packed_row == no_size || pixels.height == 0) return product(packed_row, pixels.height);
  const std::size_t earlier_rows = product(pixels.row_bytes, pixels.height - 1);
  if (earlier_rows == no_size || earlier_rows > no_size - packed_row) return no_size;
  // For example, 2 × 2 pixels in 12-byte rows need 12 + 8 = 20 bytes, not 24.
  return earlier_rows + packed_row;
}

}  // namespace

std::expected<std::optional<Picture>, CaptureError> clipboard_image(ClipboardReader& reader) {
  auto read = reader.picture();
  if (!read) {
    const bool unreachable = read.error().kind == ClipboardFault::Kind::unavailable;
    return std::unexpected(CaptureError::failed(
        (unreachable ? "clipboard unavailable: " : "clipboard read failed: ") + read.error().text));
  }
  // A successful read without pixels is an empty result, not an error.
  if (!*read) return std::optional<Picture>{};
  ClipboardPixels& pixels = **read;
  const std::size_t packed_row = std::size_t{pixels.width} * 4;
  const std::size_t needed = needed_bytes(pixels);
  if (needed == no_size || pixels.bytes.size() < needed ||
      (pixels.height > 1 && pixels.row_bytes < packed_row)) {
    return std::unexpected(CaptureError::failed("pixel buffer does not match the image size"));
  }
  Picture picture{pixels.width, pixels.height, {}};
  // With no padding between rows the buffer is reused; the resize drops bytes after the last
  // pixel.
  if (pixels.row_bytes == packed_row || pixels.height <= 1) {
    pixels.bytes.resize(packed_row * pixels.height);
    picture.rgba = std::move(pixels.bytes);
    return picture;
  }
  picture.rgba.reserve(packed_row * pixels.height);
  for (std::uint32_t row = 0; row < pixels.height; ++row) {
    const auto from = pixels.bytes.begin() + static_cast<std::ptrdiff_t>(row * pixels.row_bytes);
    picture.rgba.insert(picture.rgba.end(), from, from + static_cast<std::ptrdiff_t>(packed_row));
  }
  return picture;
}

}  // namespace lv_capture
