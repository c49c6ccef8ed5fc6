#pragma once
// PNG files as premultiplied pixel maps: pictures pasted into a document and emoji bitmaps sent by the
// front end. The size is checked from the header before any pixel memory exists, so a small file that
// claims a huge picture costs nothing.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "pixmap.hpp"

namespace lv_annotate::raster {

struct PngFailure {
  enum class Kind { unreadable, size_refused };
  Kind kind = Kind::unreadable;
  std::string message;  // the PNG reader's error text when unreadable
};

// Whether a picture of this width and height may be decoded.
using PngSizeCheck = std::function<bool(std::uint32_t width, std::uint32_t height)>;

// Any PNG the decoder reads (every colour type and bit depth) as 8-bit premultiplied RGBA.
std::expected<Pixmap, PngFailure> decode_png(std::span<const std::uint8_t> bytes,
                                             const PngSizeCheck& size_allowed);

}  // namespace lv_annotate::raster
