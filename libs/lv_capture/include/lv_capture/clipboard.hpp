#pragma once
// The picture on the system clipboard, as tightly packed RGBA. The platform's reader is a seam: the
// desktop shell provides it in the program, tests provide their own.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "lv_capture/capture_error.hpp"

namespace lv_capture {

// Width × height RGBA pixels, 8 bits a channel, straight alpha, rows from the top without gaps.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// RGBA rows as a platform hands them over: each row starts `row_bytes` after the one before (toolkits
// pad rows to an alignment), and the last row may end right after its pixels.
struct ClipboardPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t row_bytes = 0;
  std::vector<std::uint8_t> bytes;
};

// Why the clipboard could not be used: it could not be reached at all, or it refused the request.
struct ClipboardFault {
  enum class Kind { unavailable, refused };
  Kind kind;
  std::string text;
};

class ClipboardReader {
 public:
  virtual ~ClipboardReader() = default;
  // None when the clipboard holds no picture.
  virtual std::expected<std::optional<ClipboardPixels>, ClipboardFault> picture() = 0;
};

// The clipboard's picture packed without row gaps, or none when it holds no picture. Failures:
// "clipboard unavailable: {}", "clipboard read failed: {}", and "pixel buffer does not match the image
// size" when the rows the reader claims are not all there.
std::expected<std::optional<Picture>, CaptureError> clipboard_image(ClipboardReader& reader);

}  // namespace lv_capture
