#pragma once
// The orientation tag of an EXIF block as the codecs hand it over (a TIFF structure, with or without
// the "Exif\0\0" prefix of JPEG APP1 segments). Only this one tag is needed, so a full EXIF library
// would be overkill here.

#include <cstdint>
#include <span>

namespace lv_engine::codecs {

// 1 to 8; 1 when the block is malformed, has no orientation tag or holds a value out of range.
std::uint8_t exif_orientation(std::span<const std::uint8_t> exif);

}  // namespace lv_engine::codecs
